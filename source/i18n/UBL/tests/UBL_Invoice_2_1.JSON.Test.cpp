/*
 * Checks how invoice JSON is read into a tree of records by FromJSON and written again by
 * ToJSONString. Some tests feed short texts and pin the resulting value or the exact error, others
 * go from record to text and back, or from text to record to text, and look for losses. Where a
 * value sits deep in the tree, a small lambda or a literal supplies the keys that lead to it. The
 * last test converts a folder of sample files and leaves the comparison to a Python script, so it
 * needs python3 and the shared samples. No state is shared between tests.
 */
#include <UBL_Invoice_2_1.JSON.h>

#include "TestSupport.h"

using namespace UBL_Invoice_2_1_JSON;
namespace fs = std::filesystem;

namespace {

// Builds an invoice with values that are easy to damage on the way through JSON: non-ASCII text,
// control characters, a date, a time, a fractional amount, a false Boolean and a very long number.
// WritesCompactAsciiAndReadsBack searches for their written forms literally, so a change here
// needs the same change there.
TUBL_ABIE_Invoice Sample() {
  TUBL_ABIE_Invoice r;
  r.NS_D = "urn:oasis:names:specification:ubl:schema:xsd:Invoice-2";
  // Each emplace_back appends one element to a list and returns a reference to it, which is how
  // the chains below reach down level by level.
  auto& inv = r.Invoice.emplace_back();
  inv.ID.emplace_back().Value = "INV-1";
  auto& supplier = inv.AccountingSupplierParty.emplace_back().Party.emplace_back();
  supplier.PartyLegalEntity.emplace_back().RegistrationName.emplace_back().Value = "Caf\xC3\xA9 M\xC3\xBCller \xE2\x82\xAC";
  supplier.PostalAddress.emplace_back().CityName.emplace_back().Value = "Kuala Lumpur\n\t";
  auto& period = inv.InvoicePeriod.emplace_back();
  period.StartDate.emplace_back().Value = std::chrono::year(2024) / 1 / 1;
  auto& total = inv.LegalMonetaryTotal.emplace_back().PayableAmount.emplace_back();
  total.Value = Currency::Parse("1436.5");
  total.currencyID = "MYR";
  auto& charge = inv.AllowanceCharge.emplace_back();
  // Set to false on purpose: a false value must be written and read back as a value, not be taken
  // for an absent one.
  charge.ChargeIndicator.emplace_back().Value = false;
  charge.Amount.emplace_back().Value = Currency(100);
  auto& line = inv.InvoiceLine.emplace_back();
  line.InvoicedQuantity.emplace_back().Value = 2.5;
  // Despite its name, this variable refers to the Signature record; the serial number itself is
  // set further down, below its KeyInfo.
  auto& serial = inv.UBLExtensions.emplace_back().UBLExtension.emplace_back().ExtensionContent.emplace_back()
                     .UBLDocumentSignatures.emplace_back().SignatureInformation.emplace_back().Signature.emplace_back();
  serial.Id = "signature";
  auto& props = serial.Object.emplace_back().QualifyingProperties.emplace_back().SignedProperties.emplace_back();
  // Midnight of 23 July 2024 plus 15 hours, which must be written as 2024-07-23T15:00:00Z.
  props.SignedSignatureProperties.emplace_back().SigningTime.emplace_back().Value =
      TUtcTime(std::chrono::sys_days(std::chrono::year(2024) / 7 / 23).time_since_epoch()) + std::chrono::hours(15);
  // The 39 digits are passed as a JSON string, so they are expected in quotes in the output.
  serial.KeyInfo.emplace_back().X509Data.emplace_back().X509IssuerSerial.emplace_back().X509SerialNumber.emplace_back()
      .Value = TJson("162880276254639189035871514749820882117");
  return r;
}

}  // namespace

// The root and one record per object place of invoice-json.txt: 185 places, of which the postal
// address (8 records) is one shared record for the three parties.
TEST(UBLJson, RecordTreeSize) { EXPECT_EQ(RecordCount, 170); }

TEST(UBLJson, NullGivesAnEmptyRecord) {
  auto empty = TUBL_ABIE_Invoice::FromJSON("null");
  EXPECT_EQ(empty.NS_D, "");
  EXPECT_TRUE(empty.Invoice.empty());
  // The text stops where a value should begin, which is a parse error and not an empty record.
  EXPECT_THROW(TUBL_ABIE_Invoice::FromJSON(std::string_view("{\"_D\": ")), nlohmann::json::parse_error);
}

// Wrong values name their key path, the kind expected there and what was found.
TEST(UBLJson, WrongValuesNameTheirPlace) {
  auto in = [](const std::string& invoice) { return "{\"Invoice\": [" + invoice + "]}"; };
  // Puts a valid ID ahead of the amount, so the reported path must name the key that failed and
  // not one read before it.
  auto total = [&](const std::string& value) {
    return in("{\"ID\": [{\"_\": \"1\"}], \"LegalMonetaryTotal\": [{\"PayableAmount\": [{\"_\": " + value + "}]}]}");
  };
  const std::string payable = "Invalid value at Invoice[0].LegalMonetaryTotal[0].PayableAmount[0]._: ";
  struct TCase { std::string Json, Message; };
  // Indexes in the paths count from zero: in "{}, 7" the first invoice is an acceptable empty
  // object, so the error belongs to Invoice[1]. An error in the root value has no path and is
  // reported "at the top".
  const TCase cases[] = {
      {"[1,2]", "Invalid value at the top: an object is expected, not an array."},
      {"\"text\"", "Invalid value at the top: an object is expected, not the text \"text\"."},
      {"{\"_D\": 5}", "Invalid value at _D: a string is expected, not the number 5."},
      {"{\"Invoice\": {}}", "Invalid value at Invoice: an array of objects is expected, not an object."},
      {in("{}, 7"), "Invalid value at Invoice[1]: an object is expected, not the number 7."},
      {in("{\"ID\": [{\"_\": {}}]}"), "Invalid value at Invoice[0].ID[0]._: a string is expected, not an object."},
      {total("\"abc\""), payable + "an amount (a number or a decimal text) is expected, not the text \"abc\"."},
      {total("true"), payable + "an amount (a number or a decimal text) is expected, not true."},
      {in("{\"AllowanceCharge\": [{}, {\"ChargeIndicator\": [{\"_\": \"no\"}]}]}"),
       "Invalid value at Invoice[0].AllowanceCharge[1].ChargeIndicator[0]._: true or false is expected, not the text "
       "\"no\"."},
      {in("{\"InvoiceLine\": [{\"InvoicedQuantity\": [{\"_\": \"2,5\", \"unitCode\": \"C62\"}]}]}"),
       "Invalid value at Invoice[0].InvoiceLine[0].InvoicedQuantity[0]._: a number is expected, not the text \"2,5\"."},
      {in("{\"InvoicePeriod\": [{\"StartDate\": [{\"_\": \"2024-13-01\"}]}]}"),
       "Invalid value at Invoice[0].InvoicePeriod[0].StartDate[0]._: a date (yyyy-mm-dd) is expected, not the text "
       "\"2024-13-01\"."},
      {in("{\"TaxCurrencyCode\": [{\"_\": 458}]}"),
       "Invalid value at Invoice[0].TaxCurrencyCode[0]._: a string is expected, not the number 458."},
      {in("{\"InvoiceLine\": [{\"Item\": [{\"CommodityClassification\": [{\"ItemClassificationCode\": [1]}]}]}]}"),
       "Invalid value at Invoice[0].InvoiceLine[0].Item[0].CommodityClassification[0].ItemClassificationCode[0]: an "
       "object is expected, not the number 1."},
      {in("{\"UBLExtensions\": [{\"UBLExtension\": [{\"ExtensionContent\": [{\"UBLDocumentSignatures\": [{"
          "\"SignatureInformation\": [{\"Signature\": [{\"KeyInfo\": [{\"X509Data\": [{\"X509IssuerSerial\": [{"
          "\"X509SerialNumber\": [{\"_\": [1]}]}]}]}]}]}]}]}]}]}]}"),
       "Invalid value at Invoice[0].UBLExtensions[0].UBLExtension[0].ExtensionContent[0].UBLDocumentSignatures[0]."
       "SignatureInformation[0].Signature[0].KeyInfo[0].X509Data[0].X509IssuerSerial[0].X509SerialNumber[0]._: a "
       "string, number or Boolean is expected, not an array."},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Json);
    try {
      TUBL_ABIE_Invoice::FromJSON(c.Json);
      // Reached only when FromJSON accepts the wrong value. An exception of another type is not
      // caught here and fails the test as well.
      ADD_FAILURE() << "no error";
    } catch (const EInvalidCast& e) {
      // Message is a std::string, so this compares the characters and not two pointers. The
      // wording is pinned in full, so any change to a message must be made here too.
      EXPECT_EQ(e.what(), c.Message);
    }
  }
}

TEST(UBLJson, AmountsOutOfRangeRaise) {
  auto amount = [](const std::string& value) {
    return "{\"Invoice\": [{\"LegalMonetaryTotal\": [{\"PayableAmount\": [{\"_\": " + value + "}]}]}]}";
  };
  struct TCase { const char* Value; const char* Want; };
  // The first entry names TCase so that the type of the list can be deduced. The whole-number
  // limits match a signed 64-bit count of ten-thousandths: 9223372036854775807 / 10000 is
  // 922337203685477.5807, so ...477 fits and ...478 does not. A quoted amount is read like a bare
  // one, and "12.50" equals 12.5.
  for (const TCase& c : {TCase{"922337203685477", "922337203685477"}, {"-922337203685477", "-922337203685477"},
                         {"0", "0"}, {"12.5", "12.5"}, {"\"12.50\"", "12.5"}}) {
    SCOPED_TRACE(c.Value);
    auto r = TUBL_ABIE_Invoice::FromJSON(amount(c.Value));
    EXPECT_EQ(r.Invoice[0].LegalMonetaryTotal[0].PayableAmount[0].Value, Currency::Parse(c.Want));
  }
  // Besides the first value past the limit, these cover 2^63, the largest unsigned 64-bit number,
  // the lowest signed one, a floating-point literal, integers too long for 64 bits and quoted
  // texts. All must raise the overflow error with the path instead of wrapping round.
  for (const char* big : {"922337203685478", "9223372036854775808", "18446744073709551615", "-9223372036854775808",
                          "1e300", "123456789012345678901234567890", "-123456789012345678901234567890",
                          "\"123456789012345678901234567890\"", "\"1e20\""}) {
    SCOPED_TRACE(big);
    try {
      TUBL_ABIE_Invoice::FromJSON(amount(big));
      ADD_FAILURE() << "no error";
    } catch (const ECurrencyOverflow& e) {
      // Both sides would be plain character pointers without the std::string, and EXPECT_EQ would
      // then compare addresses.
      EXPECT_EQ(std::string(e.what()),
                "Currency value out of range at Invoice[0].LegalMonetaryTotal[0].PayableAmount[0]._.");
    }
  }
}

TEST(UBLJson, HostileTextIsRefused) {
  // The outer object counts as one level, so depth - 1 arrays go inside it: a depth of 3 gives
  // {"Unknown": [[]]}. The depth must be at least 1, because 0 would wrap round in the unsigned
  // subtraction.
  auto nested = [](std::size_t depth) {
    return "{\"Unknown\": " + std::string(depth - 1, '[') + std::string(depth - 1, ']') + "}";
  };
  // Exactly the maximum depth is still accepted. It also shows that an unknown key is tolerated
  // and does not raise.
  EXPECT_NO_THROW(TUBL_ABIE_Invoice::FromJSON(nested(UBLJsonValue::MaxDepth)));
  struct TCase { const char* Name; std::string Text; };
  const TCase cases[] = {
      {"nested too deeply", nested(UBLJsonValue::MaxDepth + 1)},
      {"a million arrays deep", nested(1000000)},
      {"too large", "{\"_D\": \"" + std::string(UBLJsonValue::MaxSize, 'x') + "\"}"},
      {"malformed UTF-8", "{\"_D\": \"\xC3\x28\"}"},
      {"lone surrogate escape", "{\"_D\": \"\\ud800\"}"},
      {"truncated", "{\"Invoice\": [{\"ID\": [{\"_\": \"A"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_THROW(TUBL_ABIE_Invoice::FromJSON(c.Text), nlohmann::json::parse_error);
  }
}

TEST(UBLJson, WritesCompactAsciiAndReadsBack) {
  const TUBL_ABIE_Invoice r = Sample();
  const std::string text = r.ToJSONString();
  // Without the cast, a char type that is signed would make bytes from 128 up negative, and they
  // would pass the comparison.
  for (char c : text) EXPECT_LT(static_cast<unsigned char>(c), 128u);
  EXPECT_NE(text.find("Caf\\u00e9 M\\u00fcller \\u20ac"), std::string::npos) << text;
  EXPECT_NE(text.find("Kuala Lumpur\\n\\t"), std::string::npos);
  // Compact output has no space after a colon. The search covers values too, so no text in
  // Sample() may contain a colon followed by a space.
  EXPECT_EQ(text.find(": "), std::string::npos);
  EXPECT_NE(text.find("\"StartDate\":[{\"_\":\"2024-01-01\"}]"), std::string::npos);  // a date, not a date-time
  EXPECT_NE(text.find("\"SigningTime\":[{\"_\":\"2024-07-23T15:00:00Z\"}]"), std::string::npos);
  EXPECT_NE(text.find("\"162880276254639189035871514749820882117\""), std::string::npos);
  // The amount is written as a bare number without quotes, with the value ahead of its attribute.
  EXPECT_NE(text.find("\"PayableAmount\":[{\"_\":1436.5,\"currencyID\":\"MYR\"}]"), std::string::npos);

  const auto back = TUBL_ABIE_Invoice::FromJSON(std::string_view(text));
  // Writing the record that was read must give the identical text, which also covers members not
  // checked one by one below.
  EXPECT_EQ(back.ToJSONString(), text);
  // at() raises if the list came back empty.
  const auto& inv = back.Invoice.at(0);
  EXPECT_EQ(inv.AccountingSupplierParty[0].Party[0].PartyLegalEntity[0].RegistrationName[0].Value,
            "Caf\xC3\xA9 M\xC3\xBCller \xE2\x82\xAC");
  EXPECT_EQ(inv.LegalMonetaryTotal[0].PayableAmount[0].Value, Currency::Parse("1436.5"));
  EXPECT_EQ(inv.AllowanceCharge[0].ChargeIndicator[0].Value, false);
  EXPECT_EQ(inv.InvoicePeriod[0].StartDate[0].Value, std::chrono::year(2024) / 1 / 1);
  // Sample() sets no end date, so its list must still be empty after the round trip.
  EXPECT_FALSE(inv.InvoicePeriod[0].EndDate.size());
}

TEST(UBLJson, LongSerialNumbersKeepAllDigits) {
  const std::string digits = "162880276254639189035871514749820882117";
  // The same digits are read once as a bare JSON number and once as a string. A bare number taken
  // through a double would keep only about 17 of the 39 digits.
  for (const std::string& literal : {digits, "\"" + digits + "\""}) {
    SCOPED_TRACE(literal);
    auto r = TUBL_ABIE_Invoice::FromJSON(std::string_view(
        "{\"Invoice\":[{\"UBLExtensions\":[{\"UBLExtension\":[{\"ExtensionContent\":[{\"UBLDocumentSignatures\":[{"
        "\"SignatureInformation\":[{\"Signature\":[{\"KeyInfo\":[{\"X509Data\":[{\"X509IssuerSerial\":[{"
        "\"X509SerialNumber\":[{\"_\":" + literal + "}]}]}]}]}]}]}]}]}]}]}]}"));
    const auto& serial = r.Invoice[0].UBLExtensions[0].UBLExtension[0].ExtensionContent[0].UBLDocumentSignatures[0]
                             .SignatureInformation[0].Signature[0].KeyInfo[0].X509Data[0].X509IssuerSerial[0]
                             .X509SerialNumber[0].Value;
    // The value is optional and is dereferenced below, so the test must stop here if it is absent.
    ASSERT_TRUE(serial.has_value());
    // Searching the dumped text works whether the number is held as a string, with quotes, or in
    // another form.
    EXPECT_NE(serial->dump().find(digits), std::string::npos);
    EXPECT_NE(r.ToJSONString().find(digits), std::string::npos);
  }
}

// Every member of every published JSON sample comes back, checked by Python's own JSON parser.
TEST(UBLJson, SamplesComeBackMemberByMember) {
  const fs::path samples = UBLTest::SharedData() / "myinvois-samples";
  // The environment variable takes precedence over the source folder fixed at build time.
  const fs::path root = fs::path(std::getenv("KASSORA_SOURCE_DIR") ? std::getenv("KASSORA_SOURCE_DIR")
                                                                   : KASSORA_SOURCE_DIR_DEFAULT);
  const fs::path script = root / "source" / "i18n" / "UBL" / "tests" / "compare_json.py";
  const fs::path out = UBLTest::TempDir();
  // Collects the quoted source and output paths of each sample, so that one run of the script
  // after the loop compares them all.
  std::string pairs;
  int count = 0, withTaxCurrency = 0;
  // The directory iterator does not descend into subfolders, so the signed samples are listed
  // separately. Outputs from both go into one folder under their own file names, so a name used in
  // both would overwrite the earlier output before the comparison.
  for (const fs::path& dir : {samples, samples / "signed"})
    for (const auto& entry : fs::directory_iterator(dir)) {
      if (entry.path().extension() != ".json") continue;
      SCOPED_TRACE(entry.path().filename().string());
      auto record = TUBL_ABIE_Invoice::FromJSON(UBLTest::ReadFile(entry.path()));
      // The next line reads the first invoice, so a record without one must end the test here.
      ASSERT_EQ(record.Invoice.size(), 1u);
      // The Boolean adds 1 for a sample with a tax currency and 0 for one without.
      withTaxCurrency += !record.Invoice[0].TaxCurrencyCode.empty();
      const fs::path written = out / entry.path().filename();
      UBLTest::WriteFile(written, record.ToJSONString());
      pairs += " " + UBLTest::Quote(entry.path()) + " " + UBLTest::Quote(written);
      ++count;
    }
  int status = 0;
  std::string report = UBLTest::Run("python3 " + UBLTest::Quote(script) + pairs, status);
  EXPECT_EQ(status, 0) << report;
  // Fixed counts keep the test from passing on an empty or incomplete folder. Adding or removing a
  // sample means changing both numbers, since each sample must also carry a tax currency code.
  EXPECT_EQ(count, 23);
  EXPECT_EQ(withTaxCurrency, 23);
}
