/*
 * Renders a tree of clause objects into SQL text. Render creates one TSqlWriter, the root clause
 * writes itself and hands the same writer down to its parts, and Take gives up the finished text
 * with its values. Names are checked when a clause is built, so writing can insert them unquoted;
 * values go through AddValue, which either numbers them as parameters or spells them out. A select
 * without a source or an update without a column is refused only when written. ApplyTo then loads
 * the result into a query.
 */
#include "Framework.SQL.h"

#include <DbQuery.h>

#include <cmath>
#include <cstdio>

namespace Framework {
namespace {

bool IsIdentifierStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsIdentifierPart(char c) { return IsIdentifierStart(c) || (c >= '0' && c <= '9') || c == '_' || c == '$'; }

// Doubling each quote keeps the text from ending the literal early: O'Neil becomes 'O''Neil'.
std::string QuotedLiteral(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') out += '\'';
    out += c;
  }
  return out + "'";
}

// Null is tested first and the types follow one by one; a type with no branch here throws at the
// end instead of being written in a guessed form.
std::string LiteralOf(const TDbValue& value) {
  if (IsNull(value)) return "NULL";
  if (const auto* text = std::get_if<std::string>(&value)) {
    if (text->find('\0') != std::string::npos) throw ESQLError("A text with a NUL character has no SQL literal");
    return QuotedLiteral(*text);
  }
  if (const auto* number = std::get_if<std::int64_t>(&value)) return std::to_string(*number);
  if (const auto* flag = std::get_if<bool>(&value)) return *flag ? "TRUE" : "FALSE";
  if (const auto* decimal = std::get_if<TDbDecimal>(&value)) return decimal->ToText();
  if (const auto* real = std::get_if<double>(&value)) {
    if (!std::isfinite(*real)) throw ESQLError("A number that is not finite has no SQL literal");
    char buffer[40];
    // Seventeen significant digits let a double be read back unchanged: 0.1 gives
    // 0.10000000000000001. The longest result still fits the buffer.
    std::snprintf(buffer, sizeof buffer, "%.17g", *real);
    std::string text = buffer;
    for (char& c : text)
      if (c == ',') c = '.';  // whatever the C locale says
    return text;
  }
  throw ESQLError("This value has no SQL literal form");
}

// The parentheses keep a group whole inside another one, as in (A = :P1 AND (B = :P2 OR C = :P3)),
// whatever the operators' precedence. Terms are dereferenced unchecked, so none may be null.
void WriteJoined(TSqlWriter& writer, const std::vector<TSqlPart>& terms, const char* op, const char* empty) {
  if (terms.empty()) {
    writer << empty;
    return;
  }
  writer << "(";
  for (std::size_t i = 0; i < terms.size(); ++i) {
    if (i) writer << op;
    writer << *terms[i];
  }
  writer << ")";
}

}  // namespace

// The names in Params match the markers AddValue put into Sql, so both must come from the same
// rendering.
void TSqlText::ApplyTo(TDbQuery& query) const {
  query.SetSQL(Sql);
  for (const auto& [name, value] : Params) query.ParamByName(name).SetValue(value);
}

void TSqlWriter::AddValue(const TDbValue& value) {
  if (FMode == TSqlMode::Literal) {
    FText.Sql += LiteralOf(value);
    return;
  }
  // The number is taken before the value is stored, so the first value is P1. Equal values are not
  // merged: each call adds its own parameter, in the order of the text.
  std::string name = "P" + std::to_string(FText.Params.size() + 1);
  FText.Sql += ":" + name;
  FText.Params.emplace_back(std::move(name), value);
}

TSqlText Render(const ISQLClause& clause, TSqlMode mode) {
  TSqlWriter writer(mode);
  clause.Write(writer);
  return writer.Take();
}

// The test for an empty name comes first because front() needs a character. The result refers to
// the argument itself, so a caller passing a temporary must copy it within the same expression, as
// TSQLColumn does.
const std::string& CheckIdentifier(const std::string& name) {
  bool ok = !name.empty() && name.size() <= 63 && IsIdentifierStart(name.front());
  for (char c : name) ok = ok && IsIdentifierPart(c);
  if (!ok) throw ESQLError("Not a valid SQL name: " + name);
  return name;
}

TSQLColumn::TSQLColumn(const std::string& name) {
  // Only the first dot splits. "A.B.C" leaves "B.C" as the column name, which CheckIdentifier
  // refuses because of its dot.
  const std::size_t dot = name.find('.');
  if (dot == std::string::npos) {
    FName = CheckIdentifier(name);
  } else {
    FQualifier = CheckIdentifier(name.substr(0, dot));
    FName = CheckIdentifier(name.substr(dot + 1));
  }
}

void TSQLColumn::Write(TSqlWriter& writer) const {
  if (!FQualifier.empty()) writer << FQualifier << ".";
  writer << FName;
}

void TSQLUpper::Write(TSqlWriter& writer) const { writer << "UPPER(" << FColumn << ")"; }

TSqlPart Column(const std::string& name) { return std::make_shared<TSQLColumn>(name); }
TSqlPart Value(TSqlValue value) { return std::make_shared<TSQLValue>(std::move(value)); }
TSqlPart Upper(const std::string& column) { return std::make_shared<TSQLUpper>(column); }

void TSQLComparisonPredicate::Write(TSqlWriter& writer) const {
  // Indexed by the enum's value, so the order must follow TSQLComparison: LessOrEqual is 3 and
  // picks " <= ".
  static const char* const Ops[] = {" = ", " <> ", " < ", " <= ", " > ", " >= "};
  writer << *FLeft << Ops[static_cast<int>(FOp)] << *FRight;
}

void TSQLBetweenPredicate::Write(TSqlWriter& writer) const {
  writer << *FValue << " BETWEEN " << *FLow << " AND " << *FHigh;
}

TSQLLikePredicate::TSQLLikePredicate(TSqlPart left, TSqlValue pattern, std::optional<char> escape)
    : FLeft(std::move(left)), FPattern(std::move(pattern)), FEscape(escape) {
  if (FEscape && (*FEscape == '\'' || *FEscape == '\0')) throw ESQLError("Not a usable LIKE escape character");
}

void TSQLLikePredicate::Write(TSqlWriter& writer) const {
  writer << *FLeft << " LIKE ";
  writer.AddValue(FPattern.Value);
  // The escape character is written as a literal in both modes; only the pattern can become a
  // parameter.
  if (FEscape) writer << " ESCAPE " << QuotedLiteral(std::string(1, *FEscape));
}

std::string EscapeLikeText(std::string_view text) {
  std::string out;
  for (char c : text) {
    // The backslash is escaped too, or one in the text would act on the character after it. 50%_a
    // becomes 50\%\_a.
    if (c == '%' || c == '_' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

std::shared_ptr<TSQLLikePredicate> TSQLLikePredicate::Contains(TSqlPart left, std::string_view text) {
  return std::make_shared<TSQLLikePredicate>(std::move(left), TValueString("%" + EscapeLikeText(text) + "%"), '\\');
}

std::shared_ptr<TSQLLikePredicate> TSQLLikePredicate::StartsWith(TSqlPart left, std::string_view text) {
  return std::make_shared<TSQLLikePredicate>(std::move(left), TValueString(EscapeLikeText(text) + "%"), '\\');
}

void TSQLNullPredicate::Write(TSqlWriter& writer) const { writer << *FValue << (FIsNull ? " IS NULL" : " IS NOT NULL"); }

void TSQLAndBooleanExpr::Write(TSqlWriter& writer) const { WriteJoined(writer, FTerms, " AND ", "(1 = 1)"); }

void TSQLOrBooleanExpr::Write(TSqlWriter& writer) const { WriteJoined(writer, FTerms, " OR ", "(1 = 0)"); }

// Writes the keyword itself, whereas SetWhere of a select or update expects the bare condition and
// adds its own WHERE.
void TSQLWhereClause::Write(TSqlWriter& writer) const { writer << "WHERE " << *FCondition; }

TSQLTableClause::TSQLTableClause(const std::string& name, const std::string& alias) : FName(CheckIdentifier(name)) {
  if (!alias.empty()) FAlias = CheckIdentifier(alias);
}

void TSQLTableClause::Write(TSqlWriter& writer) const {
  writer << FName;
  if (!FAlias.empty()) writer << " " << FAlias;
}

void TSQLInnerJoinClause::Write(TSqlWriter& writer) const {
  writer << *FLeft << " INNER JOIN " << *FRight << " ON " << *FOn;
}

void TSQLSelectClause::AddColumn(TSqlPart expr, const std::string& alias) {
  FColumns.emplace_back(std::move(expr), alias.empty() ? alias : CheckIdentifier(alias));
}

// Both values are checked before either is stored, so a refused call leaves the earlier page as it
// was. An offset of 0 still writes OFFSET 0 ROWS.
void TSQLSelectClause::SetPage(std::int64_t offset, std::optional<std::int64_t> fetch) {
  if (offset < 0 || (fetch && *fetch < 0)) throw ESQLError("Paging values cannot be negative");
  FOffset = offset;
  FFetch = fetch;
}

void TSQLSelectClause::Write(TSqlWriter& writer) const {
  if (FFrom.empty()) throw ESQLError("A select needs a FROM source");
  writer << "SELECT ";
  if (AllColumns || FColumns.empty()) {
    writer << "*";
  } else {
    for (std::size_t i = 0; i < FColumns.size(); ++i) {
      if (i) writer << ", ";
      writer << *FColumns[i].first;
      if (!FColumns[i].second.empty()) writer << " AS " << FColumns[i].second;
    }
  }
  writer << " FROM ";
  for (std::size_t i = 0; i < FFrom.size(); ++i) {
    if (i) writer << ", ";
    writer << *FFrom[i];
  }
  if (FWhere) writer << " WHERE " << *FWhere;
  if (!FOrderBy.empty()) {
    writer << " ORDER BY ";
    for (std::size_t i = 0; i < FOrderBy.size(); ++i) {
      if (i) writer << ", ";
      writer << *FOrderBy[i].Expr << (FOrderBy[i].Descending ? " DESC" : " ASC");
    }
  }
  // Paging values are typed integers, written as numbers.
  if (FOffset) writer << " OFFSET " << std::to_string(*FOffset) << " ROWS";
  if (FFetch) writer << " FETCH NEXT " << std::to_string(*FFetch) << " ROWS ONLY";
}

void TSQLUpdateClause::Write(TSqlWriter& writer) const {
  if (FSets.empty()) throw ESQLError("An update needs a column to set");
  writer << "UPDATE " << FTable << " SET ";
  for (std::size_t i = 0; i < FSets.size(); ++i) {
    if (i) writer << ", ";
    writer << FSets[i].first << " = " << *FSets[i].second;
  }
  // Without a condition the statement has no WHERE and changes every row of the table.
  if (FWhere) writer << " WHERE " << *FWhere;
}

void TSQLCreateViewClause::Write(TSqlWriter& writer) const {
  // The select is rendered by a writer of its own, so the outer writer's mode and parameter
  // numbers are not touched. Literal mode leaves Params unfilled, so taking only Sql loses
  // nothing.
  writer << "CREATE VIEW " << FName << " AS " << Render(*FSelect, TSqlMode::Literal).Sql;
}

}  // namespace Framework
