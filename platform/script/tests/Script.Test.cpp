/*
 * Runs small scripts and expressions through the interpreter against a recording host and compares
 * the logs, the call order and the error texts. Host functions append to a log, while the recorder
 * notes its method calls and returns itself so that chains can go on. Errors of syntax are
 * expected when a script or expression is constructed, errors of names and values when it is run.
 * The later tests cover the limits on nesting and steps, and arguments that are evaluated on
 * demand.
 */
#include "Script.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A host object that records every call, so chained calls can be checked in order.
class TRecorder : public IScriptObject {
public:
  std::string ClassName() const override { return "TRecorder"; }
  TScriptValue CallMethod(const std::string& name, const std::vector<TScriptValue>& args) override {
    std::string line = name + "(";
    for (size_t i = 0; i < args.size(); ++i) line += (i ? "," : "") + args[i].AsText();
    Calls.push_back(line + ")");
    // Returning the recorder itself is what lets a script write a.B(...).C(...). If Self were not
    // set, lock() would give null and the value would be nil, which ends the chain.
    return TScriptValue(Self.lock());
  }
  TScriptValue GetProperty(const std::string& name) override {
    if (name == "Name") return TScriptValue(NameValue);
    return IScriptObject::GetProperty(name);
  }
  void SetProperty(const std::string& name, const TScriptValue& value) override {
    // The base version throws, so the assignment below is reached for "Name" alone.
    if (name != "Name") IScriptObject::SetProperty(name, value);
    NameValue = value.AsText();
  }
  std::vector<std::string> Calls;
  std::string NameValue = "Report1";
  // A weak pointer, because a shared one would make the recorder own itself and never be freed.
  std::weak_ptr<TRecorder> Self;
};

struct TFixture {
  TFixture() {
    // Must be done before a script runs, since CallMethod hands out this pointer.
    Report->Self = Report;
    Host.SetVariable("Report", TScriptValue(std::shared_ptr<IScriptObject>(Report)));
    // The functions capture this, so the fixture must stay where it was built for as long as the
    // host can call them.
    Host.RegisterFunction("Log", [this](TScriptArgs& args) {
      for (int i = 0; i < args.Count(); ++i) Log.push_back(args.Evaluate(i).AsText());
      return TScriptValue();
    });
    Host.RegisterFunction("AddDataSet", [this](TScriptArgs& args) {
      // Checked before the log is written, so a wrong count throws and leaves no entry.
      args.Expect("AddDataSet", 2);
      Log.push_back("AddDataSet " + args.Evaluate(0).AsText() + " " + args.Evaluate(1).AsText());
      return TScriptValue(std::shared_ptr<IScriptObject>(Report));
    });
  }
  std::shared_ptr<TRecorder> Report = std::make_shared<TRecorder>();
  TScriptHost Host;
  std::vector<std::string> Log;
};

}  // namespace

TEST(Script, RunsSetupWithLocalsAssignmentsChainsAndIf) {
  TFixture f;
  // The values are chosen to show precedence and quoting: 2 * 7 is 14, 10 div 3 is 3, so n is 11.
  // The doubled quote gives one quote and #33 adds "!", so s is "it's ok!".
  const TScript script(R"(
    { a template script }
    procedure Helper;
    begin
      Log('helper');
    end;

    procedure Setup;
    var
      ds: TfrxDataSet;
      n, m: Integer;
      s: string;
    begin
      n := 2 * (3 + 4) - 10 div 3;   // 11
      s := 'it''s ' + 'ok' + #33;
      ds := AddDataSet('Lines', ['CODE', 'QTY', 1.5]);
      ds.GetLocalData('SELECT * FROM Main').SortBy('CODE').SetDisplayFormat(['QTY'], '#,##0.00');
      if (n > 10) and not (s = '') then Log(n, s) else Log('wrong');
      if n mod 2 = 0 then begin Log('even') end else begin Log('odd'); Helper end;
      Report.Name := 'Receipt';
      Log(Report.Name, nil, True);
    end;
  )");
  // Procedure names are found without regard to case.
  ASSERT_TRUE(script.HasProcedure("setup"));
  EXPECT_FALSE(script.HasProcedure("Teardown"));
  script.Call("Setup", f.Host);
  // Log adds one entry per argument, so Log(n, s) gives two. 11 mod 2 is 1, which takes the else
  // branch: "odd" first, then the entry from Helper. Nil is logged as an empty text.
  EXPECT_EQ(f.Log, (std::vector<std::string>{"AddDataSet Lines [CODE, QTY, 1.5]", "11", "it's ok!", "odd",
                                             "helper", "Receipt", "", "True"}));
  // AddDataSet returns the same recorder that is registered as Report, so the chain on ds lands in
  // its call list, from left to right.
  EXPECT_EQ(f.Report->Calls, (std::vector<std::string>{"GetLocalData(SELECT * FROM Main)", "SortBy(CODE)",
                                                        "SetDisplayFormat([QTY],#,##0.00)"}));
}

TEST(Script, ScriptsWithoutSetup) {
  // All four sources must compile: empty text, a comment alone, a procedure of another name and a
  // bare main block.
  for (const char* source : {"", "  // nothing\n", "procedure Other; begin end;", "begin end."}) {
    SCOPED_TRACE(source);
    const TScript script(source);
    EXPECT_FALSE(script.HasProcedure("Setup"));
  }
}

TEST(Script, ErrorsNameThePlaceAndTheCause) {
  struct TCase {
    const char* Name;
    const char* Source;
    const char* Want;  // part of the message
  };
  const TCase cases[] = {
      {"unregistered function", "procedure Setup; begin ShellExec('rm -rf /'); end;", "Line 1: Unknown name 'ShellExec'"},
      {"unregistered variable", "procedure Setup;\nbegin\n  x := 1;\nend;", "Line 3: Unknown name 'x'"},
      {"method of nil", "procedure Setup; var d: TfrxDataSet; begin d.SortBy('A'); end;", "needs an object"},
      {"unknown property", "procedure Setup; begin Report.FileName := 'x'; end;", "Unknown property 'FileName' of TRecorder"},
      {"wrong argument count", "procedure Setup; begin AddDataSet('A'); end;", "AddDataSet takes 2 argument(s), 1 given"},
      {"division by zero", "procedure Setup; begin Log(1 / 0); end;", "Division by zero"},
      {"text as number", "procedure Setup; begin Log('abc' * 2); end;", "'abc' is not a valid number"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TFixture f;
    // Compiled outside the try block: these sources are valid, and the errors have to come from
    // Call.
    const TScript script(c.Source);
    try {
      script.Call("Setup", f.Host);
      // ADD_FAILURE throws nothing; it marks the test as failed and the loop goes on to the next
      // case.
      ADD_FAILURE() << "no error";
    } catch (const EScriptError& e) {
      EXPECT_NE(std::string(e.what()).find(c.Want), std::string::npos) << e.what();
    }
  }
}

TEST(Script, SyntaxErrorsAreRefusedWhenCompiling) {
  struct TCase {
    const char* Name;
    const char* Source;
    const char* Want;
  };
  // No host is needed, as these must fail in the constructor. The names A and a clash because case
  // is ignored.
  const TCase cases[] = {
      {"missing end", "procedure Setup; begin Log(1);", "'end' expected"},
      {"unterminated string", "procedure Setup; begin Log('abc); end;", "Line 1: Unterminated string"},
      {"loop statements are not in the language", "procedure Setup; begin while True do Log(1); end;", "Line 1"},
      {"twice declared", "procedure A; begin end; procedure a; begin end;", "declared twice"},
      {"odd character", "procedure Setup; begin Log(@x); end;", "Unexpected character '@'"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    try {
      TScript script(c.Source);
      ADD_FAILURE() << "compiled";
    } catch (const EScriptError& e) {
      EXPECT_NE(std::string(e.what()).find(c.Want), std::string::npos) << e.what();
    }
  }
}

TEST(Script, EndlessRecursionStopsAtTheCaps) {
  TFixture f;
  const TScript deep("procedure Setup; begin Setup; end;");
  // The inner handler checks the exact text, and the outer macro checks that the exception type
  // reaches the caller.
  EXPECT_THROW(
      {
        try {
          deep.Call("Setup", f.Host);
        } catch (const EScriptError& e) {
          EXPECT_STREQ(e.what(), "Script stopped: calls nested deeper than 64");
          // Without this the outer EXPECT_THROW would see no exception and fail.
          throw;
        }
      },
      EScriptError);

  // A wide call tree stays shallow but runs 2^20 calls: the step cap stops it.
  std::string source;
  source += "procedure P0; begin Log(1) end;\n";
  // Each procedure calls the one below it twice: P1 logs 2 entries, P2 logs 4, and P20 would log
  // 1,048,576. The nesting reaches just 21 procedures, well under the depth limit of 64, so that
  // limit cannot be what stops the run.
  for (int i = 1; i <= 20; ++i)
    source += "procedure P" + std::to_string(i) + "; begin P" + std::to_string(i - 1) + "; P" + std::to_string(i - 1) + " end;\n";
  const TScript wide(source);
  try {
    // The third argument is the step cap, set low to keep the test quick.
    wide.Call("P20", f.Host, 5000);
    ADD_FAILURE() << "no stop";
  } catch (const EScriptError& e) {
    EXPECT_STREQ(e.what(), "Script stopped after 5000 steps");
  }
  EXPECT_LT(f.Log.size(), 5000u);
}

TEST(ScriptExpression, ReportTextExpressions) {
  TScriptHost host;
  // Supplies two fields of one dataset and throws for anything else; the last expectation of this
  // test relies on that throw.
  host.FieldReader = [](const std::string& dataset, const std::string& field) {
    if (dataset == "Main" && field == "DocNo") return TScriptValue("CS-0001");
    if (dataset == "Main" && field == "Amount") return TScriptValue(12.5);
    throw EScriptError("Field " + dataset + "." + field + " not found");
  };
  int evaluated = 0;
  host.RegisterFunction("IIF", [&](TScriptArgs& args) {
    args.Expect("IIF", 3);
    // The condition is evaluated first and picks index 1 or 2, so just one of the two branches is
    // evaluated. With Amount 12.5 the test "> 10" holds and index 1 gives 'big'.
    return args.Evaluate(args.Evaluate(0).AsBoolean() ? 1 : 2);
  });
  // Counts its own evaluations, which shows whether IIF touched the branch it did not take.
  host.RegisterFunction("Count", [&](TScriptArgs&) { return TScriptValue(++evaluated); });
  struct TCase {
    const char* In;
    const char* Want;
  };
  const TCase cases[] = {
      {"Main.\"DocNo\"", "CS-0001"},
      {"<Main.\"Amount\"> * 2", "25"},
      {"IIF(<Main.\"Amount\"> > 10, 'big', Count)", "big"},
      {"IIF(<Main.\"DocNo\"> = '', 'none', 'No. ' + <Main.\"DocNo\">)", "No. CS-0001"},
      {"-3 + 0.25", "-2.75"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.In);
    EXPECT_EQ(TScriptExpression(c.In).Evaluate(host).AsText(), c.Want);
  }
  EXPECT_EQ(evaluated, 0);  // the branch not taken is never evaluated
  // Fails while parsing, so no host is involved; the next line parses and fails when the field is
  // read.
  EXPECT_THROW(TScriptExpression("1 +"), EScriptError);
  EXPECT_THROW(TScriptExpression("Other.\"X\"").Evaluate(host), EScriptError);
}
