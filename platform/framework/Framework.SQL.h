#pragma once

#include <DbValue.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class TDbQuery;

namespace Framework {

// A statement the SQL builder refused: a name that is not a plain identifier, a value that has no
// literal form, a clause missing a part.
class ESQLError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// How values reach the text. Bound: each value is a named parameter (:P1, :P2, ...) carried beside
// the text; this is the mode of every query. Literal: values written into the text (strings quoted
// with their quotes doubled); only for statements that cannot take parameters, such as view DDL.
enum class TSqlMode { Bound, Literal };

// Rendered SQL for Firebird 3: the text and, in bound mode, its parameter values by name.
struct TSqlText {
  std::string Sql;
  std::vector<std::pair<std::string, TDbValue>> Params;

  // Sets the query's text and parameters.
  void ApplyTo(TDbQuery& query) const;
};

// A typed value for the builder.
struct TSqlValue {
  TDbValue Value;
};
inline TSqlValue TValueString(std::string value) { return {TDbValue(std::move(value))}; }
inline TSqlValue TValueInteger(int value) { return {TDbValue(std::int64_t(value))}; }
inline TSqlValue TValueInt64(std::int64_t value) { return {TDbValue(value)}; }
inline TSqlValue TValueBoolean(bool value) { return {TDbValue(value)}; }

class TSqlWriter;

// A part of a statement: an expression, a predicate, a source or a whole clause.
class ISQLClause {
public:
  virtual ~ISQLClause() = default;
  virtual void Write(TSqlWriter& writer) const = 0;
};
using TSqlPart = std::shared_ptr<const ISQLClause>;

// Accumulates text and values while clauses write themselves.
class TSqlWriter {
public:
  explicit TSqlWriter(TSqlMode mode) : FMode(mode) {}
  TSqlMode Mode() const { return FMode; }
  TSqlWriter& operator<<(std::string_view text) {
    FText.Sql += text;
    return *this;
  }
  TSqlWriter& operator<<(const ISQLClause& part) {
    part.Write(*this);
    return *this;
  }
  void AddValue(const TDbValue& value);
  TSqlText Take() { return std::move(FText); }

private:
  TSqlMode FMode;
  TSqlText FText;
};

// Renders a clause. Throws ESQLError as the parts do.
TSqlText Render(const ISQLClause& clause, TSqlMode mode = TSqlMode::Bound);

// Checks a name that goes into SQL text unquoted: letters, digits, "_" and "$", beginning with a
// letter, at most 63 bytes. Throws ESQLError otherwise. Names come from table metadata, select
// columns or configured key fields, never from request text.
const std::string& CheckIdentifier(const std::string& name);

// ---- expressions ----

// A column, optionally qualified by a table alias ("A.GUID" or "GUID").
class TSQLColumn : public ISQLClause {
public:
  explicit TSQLColumn(const std::string& name);
  void Write(TSqlWriter& writer) const override;
  // The name as written: "A.GUID" or "GUID".
  std::string NameText() const { return FQualifier.empty() ? FName : FQualifier + "." + FName; }

private:
  std::string FQualifier;
  std::string FName;
};

class TSQLValue : public ISQLClause {
public:
  explicit TSQLValue(TSqlValue value) : FValue(std::move(value)) {}
  void Write(TSqlWriter& writer) const override { writer.AddValue(FValue.Value); }

private:
  TSqlValue FValue;
};

// UPPER(column): for comparisons without regard to letter case.
class TSQLUpper : public ISQLClause {
public:
  explicit TSQLUpper(const std::string& column) : FColumn(column) {}
  void Write(TSqlWriter& writer) const override;

private:
  TSQLColumn FColumn;
};

// COUNT(*): the rows of a select, as in a count clause of a paged list.
class TSQLCountAll : public ISQLClause {
public:
  void Write(TSqlWriter& writer) const override { writer << "COUNT(*)"; }
};

TSqlPart Column(const std::string& name);
TSqlPart Value(TSqlValue value);
TSqlPart Upper(const std::string& column);

// ---- predicates ----

enum class TSQLComparison { Equal, NotEqual, Less, LessOrEqual, Greater, GreaterOrEqual };

class TSQLComparisonPredicate : public ISQLClause {
public:
  TSQLComparisonPredicate(TSqlPart left, TSQLComparison op, TSqlPart right)
      : FLeft(std::move(left)), FOp(op), FRight(std::move(right)) {}
  void Write(TSqlWriter& writer) const override;

private:
  TSqlPart FLeft;
  TSQLComparison FOp;
  TSqlPart FRight;
};

class TSQLBetweenPredicate : public ISQLClause {
public:
  TSQLBetweenPredicate(TSqlPart value, TSqlPart low, TSqlPart high)
      : FValue(std::move(value)), FLow(std::move(low)), FHigh(std::move(high)) {}
  void Write(TSqlWriter& writer) const override;

private:
  TSqlPart FValue, FLow, FHigh;
};

// left LIKE pattern [ESCAPE 'c']. The pattern is a typed value: "%" and "_" in it are wildcards
// unless escaped; LikeContains and LikeStartsWith make a pattern that matches a text literally.
class TSQLLikePredicate : public ISQLClause {
public:
  TSQLLikePredicate(TSqlPart left, TSqlValue pattern, std::optional<char> escape = std::nullopt);
  void Write(TSqlWriter& writer) const override;

  // Patterns over a plain text, with "\" as the escape character.
  static std::shared_ptr<TSQLLikePredicate> Contains(TSqlPart left, std::string_view text);
  static std::shared_ptr<TSQLLikePredicate> StartsWith(TSqlPart left, std::string_view text);

private:
  TSqlPart FLeft;
  TSqlValue FPattern;
  std::optional<char> FEscape;
};

// "%", "_" and the escape character in `text` escaped with "\".
std::string EscapeLikeText(std::string_view text);

class TSQLNullPredicate : public ISQLClause {
public:
  explicit TSQLNullPredicate(TSqlPart value, bool isNull = true) : FValue(std::move(value)), FIsNull(isNull) {}
  void Write(TSqlWriter& writer) const override;

private:
  TSqlPart FValue;
  bool FIsNull;
};

// Terms joined by AND (OR), in parentheses. No terms: an always-true (always-false) condition.
class TSQLAndBooleanExpr : public ISQLClause {
public:
  explicit TSQLAndBooleanExpr(std::vector<TSqlPart> terms = {}) : FTerms(std::move(terms)) {}
  void Add(TSqlPart term) { FTerms.push_back(std::move(term)); }
  void Write(TSqlWriter& writer) const override;

private:
  std::vector<TSqlPart> FTerms;
};

class TSQLOrBooleanExpr : public ISQLClause {
public:
  explicit TSQLOrBooleanExpr(std::vector<TSqlPart> terms = {}) : FTerms(std::move(terms)) {}
  void Add(TSqlPart term) { FTerms.push_back(std::move(term)); }
  void Write(TSqlWriter& writer) const override;

private:
  std::vector<TSqlPart> FTerms;
};

class TSQLWhereClause : public ISQLClause {
public:
  explicit TSQLWhereClause(TSqlPart condition) : FCondition(std::move(condition)) {}
  // "WHERE condition"
  void Write(TSqlWriter& writer) const override;

private:
  TSqlPart FCondition;
};

// ---- sources ----

// A table or view with an optional alias.
class TSQLTableClause : public ISQLClause {
public:
  explicit TSQLTableClause(const std::string& name, const std::string& alias = {});
  void Write(TSqlWriter& writer) const override;

private:
  std::string FName;
  std::string FAlias;
};

class TSQLViewClause : public TSQLTableClause {
public:
  using TSQLTableClause::TSQLTableClause;
};

class TSQLInnerJoinClause : public ISQLClause {
public:
  TSQLInnerJoinClause(TSqlPart left, TSqlPart right, TSqlPart on)
      : FLeft(std::move(left)), FRight(std::move(right)), FOn(std::move(on)) {}
  void Write(TSqlWriter& writer) const override;

private:
  TSqlPart FLeft, FRight, FOn;
};

// ---- statements ----

struct TSQLOrderItem {
  TSqlPart Expr;
  bool Descending = false;
};

class TSQLSelectClause : public ISQLClause {
public:
  // Select list: expressions with an optional alias. With none, or AllColumns, "*".
  void AddColumn(TSqlPart expr, const std::string& alias = {});
  void AddColumn(const std::string& column) { AddColumn(Column(column)); }
  bool AllColumns = false;
  void AddFrom(TSqlPart source) { FFrom.push_back(std::move(source)); }
  void SetWhere(TSqlPart condition) { FWhere = std::move(condition); }
  void AddOrderBy(TSqlPart expr, bool descending = false) { FOrderBy.push_back({std::move(expr), descending}); }
  void ClearOrderBy() { FOrderBy.clear(); }
  // The select list (expression, alias) and the condition, or null without one.
  const std::vector<std::pair<TSqlPart, std::string>>& Columns() const { return FColumns; }
  const TSqlPart& Where() const { return FWhere; }
  // OFFSET n ROWS FETCH NEXT m ROWS ONLY; negative values are refused.
  void SetPage(std::int64_t offset, std::optional<std::int64_t> fetch);

  // Throws ESQLError without a FROM source.
  void Write(TSqlWriter& writer) const override;

private:
  std::vector<std::pair<TSqlPart, std::string>> FColumns;
  std::vector<TSqlPart> FFrom;
  TSqlPart FWhere;
  std::vector<TSQLOrderItem> FOrderBy;
  std::optional<std::int64_t> FOffset;
  std::optional<std::int64_t> FFetch;
};

class TSQLUpdateClause : public ISQLClause {
public:
  explicit TSQLUpdateClause(const std::string& table) : FTable(CheckIdentifier(table)) {}
  void Set(const std::string& column, TSqlPart value) { FSets.emplace_back(CheckIdentifier(column), std::move(value)); }
  void SetWhere(TSqlPart condition) { FWhere = std::move(condition); }
  // Throws ESQLError without a column to set.
  void Write(TSqlWriter& writer) const override;

private:
  std::string FTable;
  std::vector<std::pair<std::string, TSqlPart>> FSets;
  TSqlPart FWhere;
};

// CREATE VIEW name AS select. Firebird takes no parameters in DDL, so it renders in literal mode
// whatever mode is asked for.
class TSQLCreateViewClause : public ISQLClause {
public:
  TSQLCreateViewClause(const std::string& name, std::shared_ptr<const TSQLSelectClause> select)
      : FName(CheckIdentifier(name)), FSelect(std::move(select)) {}
  void Write(TSqlWriter& writer) const override;

private:
  std::string FName;
  std::shared_ptr<const TSQLSelectClause> FSelect;
};

class TSQLDropViewClause : public ISQLClause {
public:
  explicit TSQLDropViewClause(const std::string& name) : FName(CheckIdentifier(name)) {}
  void Write(TSqlWriter& writer) const override { writer << "DROP VIEW " << FName; }

private:
  std::string FName;
};

}  // namespace Framework

namespace Framework {

// Makes a fresh clause each time it is asked: what a list or lookup selects when the page, not the
// definition, decides it.
class IClauseFactory {
public:
  virtual ~IClauseFactory() = default;
  virtual TSqlPart NewClause() const = 0;
};

}  // namespace Framework
