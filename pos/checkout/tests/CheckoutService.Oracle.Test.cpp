/*
 * Runs 3,300 random cases from a fixed seed through the checkout service and compares each result
 * with what a Python script works out for the same inputs. TCaseMaker invents texts and amounts,
 * while Hex and Outcome turn inputs and results into plain text. The test writes one case per line
 * to a file, runs the script on it and reads one answer per line back. Cases and answers are
 * matched by position alone, so both sides must keep the order and word results and errors alike.
 */
#include "CheckoutService.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <fstream>
#include <random>
#include <sstream>

// Thousands of generated discount texts, tax rates and lines, checked against a second implementation
// of the same rules in Python (tests/pricing_oracle.py, exact decimals for the four-decimal steps).

namespace {

// Two lower-case digits per byte, so "5%" becomes "3525". Blanks, tabs and quotes in a generated
// text then cannot disturb the case line, whose fields are split by "|". Reading each byte as
// unsigned keeps the shifted value within 0 to 15.
std::string Hex(const std::string& text) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : text) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// All draws come from one random engine, so adding, removing or reordering a draw changes every
// case generated after it.
class TCaseMaker {
public:
  explicit TCaseMaker(std::uint64_t seed) : FRandom(seed) {}

  // Gives 0 to n - 1, so n must be at least 1 and a table lookup needs n equal to the table's
  // length.
  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(FRandom); }
  bool Chance(int percent) { return Pick(100) < percent; }

  std::string Number() {
    switch (Pick(8)) {
      case 0: return std::to_string(Pick(201));
      case 1: return std::to_string(Pick(1000)) + "." + std::to_string(Pick(100));
      // Adding 1000 and cutting off the first digit keeps leading zeros: a draw of 7 gives 1007
      // and then "007".
      case 2: return std::to_string(Pick(100)) + "." + std::to_string(1000 + Pick(9000)).substr(1);
      case 3: return "-" + std::to_string(Pick(50));
      case 4: return std::to_string(Pick(10)) + "." + std::to_string(100000 + Pick(900000));  // more than four decimals
      case 5: return Chance(50) ? ".5" : "5.";
      case 6: return std::to_string(Pick(100)) + ".5";
      default: return "0";
    }
  }
  std::string Percent() {
    switch (Pick(6)) {
      case 0: return std::to_string(Pick(101)) + "%";
      case 1: return std::to_string(Pick(100)) + "." + std::to_string(Pick(1000)) + "%";
      case 2: return std::to_string(100 + Pick(100)) + "%";
      case 3: return "-" + std::to_string(Pick(30)) + "%";
      // A quoted part with a blank before the closing quote and, half the time, one after the
      // opening quote.
      case 4: return "\"" + std::string(Chance(50) ? " " : "") + std::to_string(Pick(60)) + "% \"";
      default: return "12.345%";
    }
  }
  std::string Invalid() {
    static const char* const parts[] = {"abc", "", "%", "1.2.3", "5x", "E6%", "\"\"", "10%%", "10 %", "x%", "1e", "--5"};
    return parts[Pick(12)];
  }
  std::string Separator() {
    static const char* const seps[] = {"&", "+", " ", " & ", "\t", "&&", "+ ", "  ", "&", "+"};
    // "&" and "+" stand in the table twice, so each is drawn twice as often as any other
    // separator.
    return seps[Pick(10)];
  }
  std::string Part() {
    // One roll decides: 8 in 100 parts are invalid, 47 are percentages and 45 are plain numbers.
    const int roll = Pick(100);
    if (roll < 8) return Invalid();
    return roll < 55 ? Percent() : Number();
  }
  std::string DiscountText() {
    if (Chance(8)) return Chance(50) ? "" : "  ";
    std::string text = Chance(5) ? Separator() : "";
    text += Part();
    // Adds none to three parts to the first one, so a text has one to four parts.
    for (int n = Pick(4); n > 0; --n) text += Separator() + Part();
    if (Chance(5)) text += Separator();
    return text;
  }
  std::string TaxRate() {
    const int roll = Pick(100);
    if (roll < 6) return "";
    if (roll < 10) return "   ";
    if (roll < 16) return Invalid();
    // Rolls 16 to 29 put the "E" marker in front of an otherwise normal rate.
    std::string rate = roll < 30 ? "E" : "";
    static const char* const common[] = {"6%", "8%", "10%", "0%", "12.345%", "5", "16.5%"};
    rate += Chance(70) ? common[Pick(7)] : Percent();
    if (Chance(15)) rate += Separator() + (Chance(80) ? Percent() : Number());
    return rate;
  }
  std::int64_t Amount() {
    switch (Pick(6)) {
      case 0: return std::int64_t(Pick(100000)) * 100;                 // whole cents
      case 1: return std::int64_t(Pick(10000000));                     // four decimals
      case 2: return -std::int64_t(Pick(1000000));
      case 3: return std::int64_t(Pick(1000)) * 10000;                 // whole units
      // The divisor runs from 1 to 1000, so the raw value lies between 9e15 and 9e18, still below
      // the signed 64-bit limit of about 9.22e18.
      case 4: return std::int64_t(9'000'000'000'000'000'000ULL / (1 + Pick(1000)));  // near the range limit
      default: return std::int64_t(Pick(2000)) * 50 + 5;               // half-cent ties
    }
  }
  std::int64_t Quantity() {
    // Whole quantities from 1 to 20, or fractions from 0.0001 to 5.0000. Zero and negative
    // quantities are not generated.
    return Chance(70) ? std::int64_t(1 + Pick(20)) * 10000 : std::int64_t(1 + Pick(50000));
  }

private:
  std::mt19937_64 FRandom;
};

// Amounts are written as raw four-decimal integers, so 1.56 becomes "OK 15600" and no rounding for
// display can hide a difference. A checkout error counts as INVALID only when its message matches
// exactly; any other message counts as FORMAT. Exception types not caught here end the test.
std::string Outcome(const std::function<std::vector<Currency>()>& call) {
  try {
    std::string out = "OK";
    for (Currency value : call()) out += " " + std::to_string(value.Raw());
    return out;
  } catch (const ECheckoutError& e) {
    return std::string(e.what()) == "Invalid discount format" ? "ERR INVALID" : "ERR FORMAT";
  } catch (const EConvertError&) {
    return "ERR CONVERT";
  } catch (const ECurrencyOverflow&) {
    return "ERR OVERFLOW";
  }
}

TEST(CheckoutServiceOracle, GeneratedCasesAgreeWithAnIndependentImplementation) {
  const auto svc = NewCheckoutService();
  TCaseMaker make(20261217);

  std::vector<std::string> cases, ours;
  // Appends to both lists at once, so the same index means the same case in each.
  auto add = [&](std::string line, std::string outcome) {
    cases.push_back(std::move(line));
    ours.push_back(std::move(outcome));
  };
  for (int i = 0; i < 800; ++i) {
    const Currency value = Currency::FromRaw(make.Amount());
    const std::string disc = make.DiscountText();
    add("D|" + std::to_string(value.Raw()) + "|" + Hex(disc),
        Outcome([&] { return std::vector{svc->CalculateDiscountedValue(value, disc)}; }));
  }
  for (int i = 0; i < 500; ++i) {
    const std::string disc = make.DiscountText();
    add("V|" + Hex(disc), svc->IsValidDiscount(disc) ? "OK 1" : "OK 0");
  }
  for (int i = 0; i < 500; ++i) {
    const Currency value = Currency::FromRaw(make.Amount());
    const std::string rate = make.TaxRate();
    add("T|" + std::to_string(value.Raw()) + "|" + Hex(rate),
        Outcome([&] { return std::vector{svc->CalculateTaxAmt(value, rate)}; }));
  }
  for (int i = 0; i < 500; ++i) {
    const Currency value = Currency::FromRaw(make.Amount());
    const std::string rate = make.TaxRate();
    const bool inclusive = make.Chance(60);
    // The second argument is fixed at 1 and has no field in the case line, so the script works
    // without it.
    add("I|" + std::to_string(value.Raw()) + "|" + Hex(rate) + "|" + (inclusive ? "1" : "0"),
        Outcome([&] { return std::vector{svc->CalculateTaxAmt(value, Currency(1), rate, inclusive)}; }));
  }
  for (int i = 0; i < 1000; ++i) {
    TSalesItems item;
    item.UnitPrice = Currency::FromRaw(make.Chance(90) ? std::int64_t(make.Pick(100000)) * 100 : make.Amount());
    item.Qty = Currency::FromRaw(make.Quantity());
    item.Disc = make.Chance(30) ? "" : make.DiscountText();
    item.TaxRate = make.TaxRate();
    item.Exempted_TaxRate = make.TaxRate();
    item.TaxInclusive = make.Chance(50);
    item.IsTaxExempt = make.Chance(20);
    add("L|" + std::to_string(item.UnitPrice.Raw()) + "|" + std::to_string(item.Qty.Raw()) + "|" + Hex(item.Disc) + "|" +
            Hex(item.TaxRate) + "|" + Hex(item.Exempted_TaxRate) + "|" + (item.TaxInclusive ? "1" : "0") + "|" +
            (item.IsTaxExempt ? "1" : "0"),
        Outcome([&] {
          // The line as the cart's recalculation works it out.
          TSalesItems line = item;
          // The order matters: the final price is worked out from the net price and tax stored by
          // the steps before it. Tax goes into one of two fields by the exempt flag, and the other
          // keeps its default. The first step that throws decides the outcome of the whole line.
          line.DiscAmt = svc->CalculateLineDiscAmt(line);
          (line.IsTaxExempt ? line.Exempted_TaxAmt : line.TaxAmt) = svc->CalculateTaxAmt(line);
          line.DiscountedPrice = svc->CalculateNetExcludeTax(line);
          line.FinalPrice = svc->CalculateFinalPrice(line);
          return std::vector{line.DiscAmt, line.TaxAmt, line.Exempted_TaxAmt, line.DiscountedPrice, line.FinalPrice};
        }));
  }

  const std::string input = ::testing::TempDir() + "/pricing-cases.txt";
  const std::string output = ::testing::TempDir() + "/pricing-oracle.txt";
  {
    // The inner block closes the stream, so the cases are fully written before the script opens
    // the file.
    std::ofstream out(input);
    for (const std::string& line : cases) out << line << '\n';
  }
  const std::string script = std::string(KASSORA_SOURCE_DIR) + "/pos/checkout/tests/pricing_oracle.py";
  const std::string command = "python3 '" + script + "' '" + input + "' '" + output + "'";
  // Stops here if the script fails, before an output file left by an earlier run could be read as
  // its answer.
  ASSERT_EQ(std::system(command.c_str()), 0) << command;

  std::ifstream in(output);
  std::vector<std::string> theirs;
  for (std::string line; std::getline(in, line);) theirs.push_back(line);
  // The comparison below indexes both lists by case, so a short answer file must stop the test
  // first.
  ASSERT_EQ(theirs.size(), cases.size());

  int mismatches = 0;
  std::map<std::string, int> kinds;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    // Counts outcomes by case letter and result, such as "D OK" or "L ERR FORMAT", leaving out the
    // amounts.
    ++kinds[cases[i].substr(0, 1) + " " + (ours[i].starts_with("OK") ? "OK" : ours[i])];
    // Every mismatch is counted, but only the first 20 are printed.
    if (ours[i] != theirs[i] && ++mismatches <= 20)
      ADD_FAILURE() << cases[i] << "\n  ours:   " << ours[i] << "\n  oracle: " << theirs[i];
  }
  EXPECT_EQ(mismatches, 0);
  // The generator must reach the error paths too, or agreement proves little.
  for (const char* kind : {"D ERR CONVERT", "D OK", "V OK", "T ERR FORMAT", "T OK", "I ERR FORMAT", "I OK", "L ERR INVALID",
                           "L ERR FORMAT", "L OK"})
    EXPECT_GT(kinds[kind], 0) << kind;
}

}  // namespace
