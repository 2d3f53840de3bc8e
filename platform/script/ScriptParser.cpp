// Lexer and recursive-descent parser of the script language.
#include "ScriptAst.h"

#include <cctype>
#include <cstdlib>

namespace script_detail {

// Changes only a to z, whatever the locale, so bytes of non-ASCII characters pass through
// unaltered. Names are stored and looked up by this form, and both sides must use it to match.
std::string Upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return text;
}

namespace {

enum class TTok { End, Ident, Number, String, Quoted, Symbol };

// Key stays empty for everything but identifiers, and Factor relies on that to tell "-" from NOT.
struct TToken {
  TTok Kind = TTok::End;
  std::string Text;  // identifiers upper case in Key, as written in Text
  std::string Key;
  double Number = 0;
  int Line = 1;
};

// Splits the whole source in one pass. It keeps a reference to the source, which must live until
// Tokens returns.
class TLexer {
public:
  explicit TLexer(const std::string& source) : FSrc(source) {}

  // The list closes with an End token even for empty source, so the parser can count on at least
  // one element. Each other round of the loop either moves FPos forward or throws.
  std::vector<TToken> Tokens() {
    std::vector<TToken> tokens;
    for (;;) {
      SkipBlanks();
      TToken token;
      token.Line = FLine;
      if (FPos >= FSrc.size()) {
        tokens.push_back(token);
        return tokens;
      }
      const char c = FSrc[FPos];
      if (std::isalpha((unsigned char)c) || c == '_') {
        const size_t start = FPos;
        while (FPos < FSrc.size() && (std::isalnum((unsigned char)FSrc[FPos]) || FSrc[FPos] == '_')) ++FPos;
        token.Kind = TTok::Ident;
        token.Text = FSrc.substr(start, FPos - start);
        token.Key = Upper(token.Text);
      } else if (std::isdigit((unsigned char)c)) {
        const size_t start = FPos;
        while (FPos < FSrc.size() && std::isdigit((unsigned char)FSrc[FPos])) ++FPos;
        // A dot belongs to the number only if a digit follows: 1.5 is one token, while "1." gives
        // the number 1 and a dot. Exponents are not read, so 1e5 becomes the number 1 and the name
        // e5.
        if (FPos + 1 < FSrc.size() && FSrc[FPos] == '.' && std::isdigit((unsigned char)FSrc[FPos + 1])) {
          ++FPos;
          while (FPos < FSrc.size() && std::isdigit((unsigned char)FSrc[FPos])) ++FPos;
        }
        token.Kind = TTok::Number;
        token.Text = FSrc.substr(start, FPos - start);
        token.Number = std::strtod(token.Text.c_str(), nullptr);
      } else if (c == '\'' || c == '#') {
        token.Kind = TTok::String;
        token.Text = ReadString();
      } else if (c == '"') {
        token.Kind = TTok::Quoted;
        const size_t start = ++FPos;
        while (FPos < FSrc.size() && FSrc[FPos] != '"' && FSrc[FPos] != '\n') ++FPos;
        if (FPos >= FSrc.size() || FSrc[FPos] != '"') Fail("Unterminated quoted name");
        token.Text = FSrc.substr(start, FPos - start);
        ++FPos;
      } else {
        token.Kind = TTok::Symbol;
        static const char* pairs[] = {":=", "<>", "<=", ">="};
        token.Text = std::string(1, c);
        // A two-character operator replaces the single character, so "<=" is not read as "<" and
        // "=". Near the end of the text compare sees a shorter piece and simply does not match.
        for (const char* pair : pairs)
          if (FSrc.compare(FPos, 2, pair) == 0) token.Text = pair;
        if (std::string("=<>+-*/;:,.()[]").find(c) == std::string::npos)
          Fail(std::string("Unexpected character '") + c + "'");
        FPos += token.Text.size();
      }
      tokens.push_back(token);
    }
  }

private:
  [[noreturn]] void Fail(const std::string& what) {
    throw EScriptError("Line " + std::to_string(FLine) + ": " + what);
  }

  // Leaves FPos on the first character of a token or at the end. Line breaks are counted only here
  // and in SkipUntil, which works because strings and quoted names may not span lines.
  void SkipBlanks() {
    while (FPos < FSrc.size()) {
      const char c = FSrc[FPos];
      if (c == '\n') {
        ++FLine;
        ++FPos;
      } else if (std::isspace((unsigned char)c)) {
        ++FPos;
      } else if (FSrc.compare(FPos, 2, "//") == 0) {
        while (FPos < FSrc.size() && FSrc[FPos] != '\n') ++FPos;
      } else if (c == '{') {
        SkipUntil("}");
      } else if (FSrc.compare(FPos, 2, "(*") == 0) {
        SkipUntil("*)");
      } else {
        return;
      }
    }
  }

  // The first closing mark ends the comment, so comments do not nest: in "{ a { b } c }" the text
  // from c on is read as code. Line breaks inside are counted to keep later error lines right.
  void SkipUntil(const std::string& close) {
    const size_t end = FSrc.find(close, FPos);
    if (end == std::string::npos) Fail("Unterminated comment");
    for (size_t i = FPos; i < end; ++i)
      if (FSrc[i] == '\n') ++FLine;
    FPos = end + close.size();
  }

  // 'it''s' and character codes (#13#10) joined as Pascal writes them.
  std::string ReadString() {
    std::string text;
    // Pieces join only when they touch: 'a'#13'b' is one string of three characters, while a blank
    // between them would start a new token.
    while (FPos < FSrc.size() && (FSrc[FPos] == '\'' || FSrc[FPos] == '#')) {
      if (FSrc[FPos] == '#') {
        const size_t start = ++FPos;
        while (FPos < FSrc.size() && std::isdigit((unsigned char)FSrc[FPos])) ++FPos;
        if (start == FPos) Fail("Character code expected after #");
        text += char(std::atoi(FSrc.substr(start, FPos - start).c_str()));
        continue;
      }
      ++FPos;
      for (;;) {
        if (FPos >= FSrc.size() || FSrc[FPos] == '\n') Fail("Unterminated string");
        if (FSrc[FPos] == '\'') {
          // The doubled quote has to be tested before the closing one. In '''' the first quote
          // opens, the next two add one quote character and the last closes.
          if (FPos + 1 < FSrc.size() && FSrc[FPos + 1] == '\'') {
            text += '\'';
            FPos += 2;
            continue;
          }
          ++FPos;
          break;
        }
        text += FSrc[FPos++];
      }
    }
    return text;
  }

  const std::string& FSrc;
  size_t FPos = 0;
  int FLine = 1;
};

// Each grammar method starts on the first token of its construct and stops on the first one after
// it. Precedence comes from the call chain, loosest first: Expression, Simple, Term, Factor,
// Postfix, Primary.
class TParser {
public:
  explicit TParser(const std::string& source) : FTokens(TLexer(source).Tokens()) {}

  // Var sections and procedures may alternate in whatever order until the main block, which must
  // come last. Empty source meets End at once and gives an empty program.
  std::unique_ptr<TProgram> Program() {
    auto program = std::make_unique<TProgram>();
    for (;;) {
      if (IsKey("VAR")) {
        Next();
        ReadVars(program->Globals);
      } else if (IsKey("PROCEDURE")) {
        Next();
        TProcedure procedure;
        procedure.Name = ExpectIdent();
        const std::string key = Upper(procedure.Name);
        // The key is upper case, so Setup and SETUP count as the same procedure.
        if (program->Procedures.count(key)) Fail("Procedure '" + procedure.Name + "' declared twice");
        Expect(";");
        if (IsKey("VAR")) {
          Next();
          ReadVars(procedure.Locals);
        }
        procedure.Body = Block();
        Expect(";");
        program->Procedures.emplace(key, std::move(procedure));
      } else if (IsKey("BEGIN")) {
        program->Main = Block();
        Expect(".");
        break;
      } else {
        break;
      }
    }
    if (Peek().Kind != TTok::End) Fail("Unexpected '" + Peek().Text + "'");
    return program;
  }

  std::unique_ptr<TExpr> WholeExpression() {
    auto expr = Expression();
    // Without this test a text such as "a b" would pass as the expression a and lose the rest.
    if (Peek().Kind != TTok::End) Fail("Unexpected '" + Peek().Text + "'");
    return expr;
  }

private:
  // Looking past the end yields the End token, so Primary may look three tokens ahead without a
  // length check.
  const TToken& Peek(int ahead = 0) const {
    const size_t at = std::min(FPos + ahead, FTokens.size() - 1);
    return FTokens[at];
  }
  // The reference stays valid after the step because FTokens does not change once built. On End
  // the position stays put, so repeated calls keep returning End.
  const TToken& Next() {
    const TToken& token = Peek();
    if (FPos < FTokens.size() - 1) ++FPos;
    return token;
  }
  // The key must be given in upper case. The kind is compared too, so the string 'END' does not
  // pass for the keyword.
  bool IsKey(const char* key) const { return Peek().Kind == TTok::Ident && Peek().Key == key; }
  bool IsSymbol(const char* symbol) const { return Peek().Kind == TTok::Symbol && Peek().Text == symbol; }
  [[noreturn]] void Fail(const std::string& what) const {
    throw EScriptError("Line " + std::to_string(Peek().Line) + ": " + what);
  }
  void Expect(const char* symbol) {
    if (!IsSymbol(symbol))
      Fail(std::string("'") + symbol + "' expected but '" + (Peek().Kind == TTok::End ? "end of text" : Peek().Text) + "' found");
    Next();
  }
  void ExpectKey(const char* key) {
    if (!IsKey(key)) Fail(std::string("'") + key + "' expected");
    Next();
  }
  // Returns the name as written, for messages and for host objects; callers that need a key apply
  // Upper. Reserved words are refused after a dot as well.
  std::string ExpectIdent() {
    if (Peek().Kind != TTok::Ident || IsReserved(Peek().Key)) Fail("Name expected");
    return Next().Text;
  }
  static bool IsReserved(const std::string& key) {
    static const char* words[] = {"BEGIN", "END", "PROCEDURE", "VAR", "IF", "THEN", "ELSE", "AND",
                                  "OR", "NOT", "DIV", "MOD", "NIL", "TRUE", "FALSE"};
    for (const char* word : words)
      if (key == word) return true;
    return false;
  }

  // name, name: type; ... up to the next keyword that starts something else
  void ReadVars(std::vector<std::string>& names) {
    // "x, y: string; z: integer;" adds X, Y and Z. A reserved word such as BEGIN ends the list,
    // which is why no closing mark is needed.
    while (Peek().Kind == TTok::Ident && !IsReserved(Peek().Key)) {
      names.push_back(Upper(ExpectIdent()));
      while (IsSymbol(",")) {
        Next();
        names.push_back(Upper(ExpectIdent()));
      }
      Expect(":");
      while (!IsSymbol(";") && Peek().Kind != TTok::End) Next();  // the type
      Expect(";");
    }
  }

  std::unique_ptr<TStmt> Block() {
    auto block = std::make_unique<TStmt>();
    block->Kind = TStmt::TKind::Block;
    block->Line = Peek().Line;
    ExpectKey("BEGIN");
    while (!IsKey("END")) {
      if (Peek().Kind == TTok::End) Fail("'end' expected");
      // Empty statements are skipped, so extra semicolons do no harm, and the last statement
      // before end needs none.
      if (IsSymbol(";")) {
        Next();
        continue;
      }
      block->Body.push_back(Statement());
      if (!IsKey("END")) Expect(";");
    }
    Next();
    return block;
  }

  // An else joins the nearest if, because the inner Statement call sees it first. A semicolon
  // before else ends the if, and the else then fails as the start of a new statement.
  std::unique_ptr<TStmt> Statement() {
    if (IsKey("BEGIN")) return Block();
    auto stmt = std::make_unique<TStmt>();
    stmt->Line = Peek().Line;
    if (IsKey("IF")) {
      Next();
      stmt->Kind = TStmt::TKind::If;
      stmt->Value = Expression();
      ExpectKey("THEN");
      // "if a then else b" stores null as the then branch, which keeps the else at index 1 where
      // the runner expects it.
      stmt->Body.push_back(IsKey("ELSE") ? nullptr : Statement());
      if (IsKey("ELSE")) {
        Next();
        stmt->Body.push_back(Statement());
      }
      return stmt;
    }
    // Only a postfix form is read here, so "x = 1" stops after x and fails in Block, where a
    // semicolon is expected.
    auto target = Postfix();
    if (IsSymbol(":=")) {
      // The runner can store only to a variable or an object property, so f(1) := 2 and a dataset
      // field on the left are refused while parsing.
      if (target->Kind != TExpr::TKind::Name && target->Kind != TExpr::TKind::Member)
        Fail("Cannot assign to this expression");
      Next();
      stmt->Kind = TStmt::TKind::Assign;
      stmt->Target = std::move(target);
      stmt->Value = Expression();
      return stmt;
    }
    // A bare name or member counts as a call statement, so a procedure can be run without
    // parentheses.
    if (target->Kind != TExpr::TKind::Call && target->Kind != TExpr::TKind::Name &&
        target->Kind != TExpr::TKind::Member)
      Fail("Statement expected");
    stmt->Kind = TStmt::TKind::Call;
    stmt->Value = std::move(target);
    return stmt;
  }

  std::unique_ptr<TExpr> Make(TExpr::TKind kind) {
    auto expr = std::make_unique<TExpr>();
    expr->Kind = kind;
    expr->Line = Peek().Line;
    return expr;
  }

  std::unique_ptr<TExpr> BinaryOf(std::string op, std::unique_ptr<TExpr> left, std::unique_ptr<TExpr> right) {
    auto expr = Make(TExpr::TKind::Binary);
    expr->Name = std::move(op);
    expr->Target = std::move(left);
    expr->Right = std::move(right);
    return expr;
  }

  // Takes at most one relation, and AND and OR bind tighter than it, as in Pascal. So "a = b and c
  // = d" groups b and c first and then fails at the second "="; it has to be written "(a = b) and
  // (c = d)".
  std::unique_ptr<TExpr> Expression() {
    auto left = Simple();
    static const char* relations[] = {"=", "<>", "<", ">", "<=", ">="};
    for (const char* op : relations)
      if (IsSymbol(op)) {
        Next();
        return BinaryOf(op, std::move(left), Simple());
      }
    return left;
  }

  std::unique_ptr<TExpr> Simple() {
    auto left = Term();
    for (;;) {
      if (IsSymbol("+") || IsSymbol("-")) {
        const std::string op = Next().Text;
        // The tree so far becomes the left operand, which makes equal operators group from the
        // left: 10 - 3 - 2 is (10 - 3) - 2, that is 5.
        left = BinaryOf(op, std::move(left), Term());
      } else if (IsKey("OR")) {
        Next();
        left = BinaryOf("OR", std::move(left), Term());
      } else {
        return left;
      }
    }
  }

  std::unique_ptr<TExpr> Term() {
    auto left = Factor();
    for (;;) {
      if (IsSymbol("*") || IsSymbol("/")) {
        const std::string op = Next().Text;
        left = BinaryOf(op, std::move(left), Factor());
      } else if (IsKey("AND") || IsKey("DIV") || IsKey("MOD")) {
        // Takes Key rather than Text, because the runner compares operators in upper case and the
        // source may say "And".
        const std::string op = Next().Key;
        left = BinaryOf(op, std::move(left), Factor());
      } else {
        return left;
      }
    }
  }

  // Binds tighter than the binary operators: "not a = b" means (not a) = b. Calling itself for the
  // operand lets signs and NOT repeat.
  std::unique_ptr<TExpr> Factor() {
    if (IsKey("NOT") || IsSymbol("-")) {
      auto expr = Make(TExpr::TKind::Unary);
      expr->Name = Next().Key.empty() ? "-" : "NOT";
      expr->Target = Factor();
      return expr;
    }
    return Postfix();
  }

  // Wraps what it has read so far in a new outer node at each step, so a.b(1).c becomes member c
  // of the call of member b of a.
  std::unique_ptr<TExpr> Postfix() {
    auto expr = Primary();
    for (;;) {
      if (IsSymbol("(")) {
        Next();
        auto call = Make(TExpr::TKind::Call);
        call->Target = std::move(expr);
        if (!IsSymbol(")")) {
          call->Items.push_back(Expression());
          while (IsSymbol(",")) {
            Next();
            call->Items.push_back(Expression());
          }
        }
        Expect(")");
        expr = std::move(call);
      } else if (IsSymbol(".")) {
        Next();
        // Turns the name node into a field in place, with Name now holding the dataset. Only a
        // plain name qualifies, so a.b."C" fails with "Name expected".
        if (Peek().Kind == TTok::Quoted && expr->Kind == TExpr::TKind::Name) {
          expr->Kind = TExpr::TKind::Field;
          expr->Field = Next().Text;
          continue;
        }
        auto member = Make(TExpr::TKind::Member);
        member->Name = ExpectIdent();
        member->Target = std::move(expr);
        expr = std::move(member);
      } else {
        return expr;
      }
    }
  }

  std::unique_ptr<TExpr> Primary() {
    const TToken& token = Peek();
    if (token.Kind == TTok::Number || token.Kind == TTok::String) {
      auto expr = Make(TExpr::TKind::Literal);
      expr->Value = token.Kind == TTok::Number ? TScriptValue(token.Number) : TScriptValue(token.Text);
      Next();
      return expr;
    }
    // Tested before ordinary names because ExpectIdent refuses these reserved words. NIL keeps the
    // default value of the node.
    if (token.Kind == TTok::Ident && (token.Key == "TRUE" || token.Key == "FALSE" || token.Key == "NIL")) {
      auto expr = Make(TExpr::TKind::Literal);
      if (token.Key != "NIL") expr->Value = TScriptValue(token.Key == "TRUE");
      Next();
      return expr;
    }
    if (token.Kind == TTok::Ident) {
      auto expr = Make(TExpr::TKind::Name);
      expr->Name = ExpectIdent();
      return expr;
    }
    if (IsSymbol("(")) {
      Next();
      auto expr = Expression();
      Expect(")");
      // Parentheses leave no node of their own; the shape of the tree holds the grouping.
      return expr;
    }
    if (IsSymbol("[")) {
      Next();
      auto array = Make(TExpr::TKind::Array);
      if (!IsSymbol("]")) {
        array->Items.push_back(Expression());
        while (IsSymbol(",")) {
          Next();
          array->Items.push_back(Expression());
        }
      }
      Expect("]");
      return array;
    }
    // <Dataset."Field">, as report texts write a field inside an expression
    if (IsSymbol("<") && Peek(1).Kind == TTok::Ident && Peek(2).Text == "." && Peek(3).Kind == TTok::Quoted) {
      // No operand starts with "<" otherwise, and Expression has already consumed a relation sign
      // by the time it asks for its right side, so the two uses do not clash.
      Next();
      auto expr = Make(TExpr::TKind::Field);
      expr->Name = Next().Text;
      Next();
      expr->Field = Next().Text;
      Expect(">");
      return expr;
    }
    Fail(token.Kind == TTok::End ? "Unexpected end of text" : "Unexpected '" + token.Text + "'");
  }

  std::vector<TToken> FTokens;
  size_t FPos = 0;
};

}  // namespace

std::unique_ptr<TProgram> ParseProgram(const std::string& source) {
  return TParser(source).Program();
}

std::unique_ptr<TExpr> ParseExpression(const std::string& text) {
  return TParser(text).WholeExpression();
}

}  // namespace script_detail
