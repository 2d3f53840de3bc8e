/*
 * Checks the parts a UBL document signature is built from: the identifiers and values of the
 * signature record, Base64 and SHA-256, certificate serial numbers handled as text, and canonical
 * XML. The tests share no state and can run in any order. Canonical form is checked twice, first
 * against wanted texts written out in a table, then against what xmllint prints for the same
 * input, so that second test needs xmllint and the shared UBL example files.
 */
#include <UBL.Helper.h>
#include <UBLDocDSig.h>
#include <XmlCanonical.h>

#include <set>

#include "TestSupport.h"

using namespace DataBinding;
using TBytes = TUBLDocDSig::TBytes;

TEST(UBLDocDSig, DefaultsAndCreate) {
  TUBLDocDSig defaults;
  EXPECT_EQ(defaults.FDocSignature_ID, "urn:oasis:names:specification:ubl:signature:Invoice");
  EXPECT_EQ(defaults.FSignature_ID, "signature");
  EXPECT_EQ(defaults.FSignatureInformation_ID, "urn:oasis:names:specification:ubl:signature:1");
  EXPECT_EQ(defaults.FSignedProperties_ID, "id-xades-signed-props");

  const TBytes hash{1, 2, 3}, signature{9, 8};
  const TCertificate cert{{0x30, 0x82}};
  const TDateTime when = TDateTime(std::chrono::hours(24 * 365 * 54));
  // Holds one joined string for each distinct set of identifiers, so its final size tells how many
  // of the 50 rounds differed.
  std::set<std::string> seen;
  for (int round = 0; round < 50; ++round) {
    TUBLDocDSig v = TUBLDocDSig::Create(hash, when, signature, cert);
    EXPECT_EQ(v.FDocHash, hash);
    EXPECT_EQ(v.FSigningTime, when);
    EXPECT_EQ(v.FSignature, signature);
    EXPECT_EQ(v.FCertificate, cert);
    // A set drops duplicates, so a size of 4 proves that the four identifiers of one record differ
    // from each other.
    std::set<std::string> ids{v.FDocSignature_ID, v.FSignature_ID, v.FSignatureInformation_ID, v.FSignedProperties_ID};
    EXPECT_EQ(ids.size(), 4u);
    for (const auto& id : ids) {
      // ASSERT ends the whole test here, while the EXPECT checks let the loop go on.
      ASSERT_EQ(id.size(), 1u);
      // The cast matters because isalpha is undefined for negative values, which a plain char can
      // hold.
      EXPECT_TRUE(std::isalpha(static_cast<unsigned char>(id[0])));
    }
    // Joining without a separator is unambiguous because each identifier was just checked to be
    // one character long.
    seen.insert(v.FDocSignature_ID + v.FSignature_ID + v.FSignatureInformation_ID + v.FSignedProperties_ID);
  }
  // At least 41 distinct results are wanted rather than 50, which leaves room for a few chance
  // repeats.
  EXPECT_GT(seen.size(), 40u);  // independent draws, not one sequence replayed
}

TEST(UBLDocDSig, Base64AndSha256) {
  using H = TUBLDocDSig::TBytesHelper;
  EXPECT_EQ(H::Base64({}), "");
  // Three bytes fill a group of four characters exactly; two bytes leave the group one short, so
  // "TWE" is padded with one "=".
  EXPECT_EQ(H::Base64({'M', 'a', 'n'}), "TWFu");
  EXPECT_EQ(H::Base64({'M', 'a'}), "TWE=");
  // 100 bytes make 33 full groups and one partial group, so 34 * 4 = 136 characters. The value
  // must stay on one line, without the breaks that MIME or PEM style encoders insert.
  std::string b64 = H::Base64(TBytes(100, 0xfb));
  EXPECT_EQ(b64.size(), 136u);
  EXPECT_EQ(b64.find('\n'), std::string::npos);

  auto hex = [](const TBytes& b) {
    std::string out;
    char buf[3];
    // The buffer holds two hex digits and the terminator. The comma keeps both steps in the loop
    // body, so each byte is appended right after it is formatted.
    for (auto c : b) snprintf(buf, sizeof buf, "%02x", c), out += buf;
    return out;
  };
  // Empty input is valid and has its own digest; this and the "abc" digest are the well-known
  // SHA-256 test values.
  EXPECT_EQ(hex(H::SHA256({})), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(hex(H::SHA256({'a', 'b', 'c'})), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(UBLDocDSig, SerialNumbersAsText) {
  using namespace UBL_xmldsig_core_schema_2_1;
  using H = TXMLX509IssuerSerialTypeHelper;
  // Forty digits, far more than a 64-bit integer can hold, so the number survives only as text.
  const std::string digits = "1234567890123456789012345678901234567890";
  // The spaces around the digits are deliberate: the text getter must return the digits without
  // them.
  auto data = GetX509Data(TXMLDocument::LoadFromString(
                              "<ds:X509Data xmlns:ds='http://www.w3.org/2000/09/xmldsig#'><ds:X509IssuerSerial>"
                              "<ds:X509SerialNumber> " + digits + " </ds:X509SerialNumber></ds:X509IssuerSerial>"
                              "</ds:X509Data>"),
                          {});
  auto serial = data->Get_X509IssuerSerial();
  EXPECT_EQ(H::Get_X509SerialNumberStr(*serial), digits);
  // The numeric getter must raise for such a number instead of returning a truncated one.
  EXPECT_THROW(serial->Get_X509SerialNumber(), EConvertError);

  auto fresh = NewX509Data(dboAutoCreateNodes)->Get_X509IssuerSerial();
  // A missing serial number reads as empty text, and the next check shows that reading it did not
  // add the node even with automatic creation on.
  EXPECT_EQ(H::Get_X509SerialNumberStr(*fresh), "");
  EXPECT_FALSE(fresh->Get_X509SerialNumberExists());
  H::Set_X509SerialNumberStr(*fresh, digits);
  EXPECT_EQ(fresh->Get_X509SerialNumberExists(), true);
  EXPECT_EQ(H::Get_X509SerialNumberStr(*fresh), digits);

  fresh->SetOptions({});
  auto bare = fresh->Get_X509IssuerName();  // reading creates nothing
  (void)bare;
  auto other = NewX509Data(dboAutoCreateNodes)->Get_X509IssuerSerial();
  // The options are cleared only after the issuer serial has been fetched, so the parent is there
  // but its serial number is not. Setting the number would have to create that node, which must
  // now raise.
  other->SetOptions({});
  EXPECT_THROW(H::Set_X509SerialNumberStr(*other, digits), EXMLDataBindingException);
}

TEST(UBLCanonical, WorkedCases) {
  struct TCase { const char* Name; std::string In, Want; };
  const std::string e =
      "<e a:attr2=\"now\" xmlns=\"http://www.ietf.org\" attr=\"I'm\" xmlns:b=\"http://www.ietf.org\" attr2=\"all\" "
      "a:attr=\"out\" xmlns:a=\"http://www.w3.org\" b:attr=\"sorted\"></e>";
  const TCase cases[] = {
      {"line ends", "<doc id=\"123\">\r\n</doc>", "<doc id=\"123\">\n</doc>"},
      {"attributes by name", "<doc z=\"1\" a=\"2\" d=\"3\">\r\n</doc>", "<doc a=\"2\" d=\"3\" z=\"1\">\n</doc>"},
      {"namespaces and namespaced attributes", e,
       "<e xmlns=\"http://www.ietf.org\" xmlns:a=\"http://www.w3.org\" xmlns:b=\"http://www.ietf.org\" attr=\"I'm\" "
       "attr2=\"all\" b:attr=\"sorted\" a:attr=\"out\" a:attr2=\"now\"></e>"},
      {"unqualified b before b:attr",
       "<e a:attr2=\"now\" xmlns=\"http://www.ietf.org\" attr=\"I'm\" xmlns:b=\"http://www.ietf.org\" b=\"all\" "
       "a:attr=\"out\" xmlns:a=\"http://www.w3.org\" b:attr=\"sorted\"></e>",
       "<e xmlns=\"http://www.ietf.org\" xmlns:a=\"http://www.w3.org\" xmlns:b=\"http://www.ietf.org\" attr=\"I'm\" "
       "b=\"all\" b:attr=\"sorted\" a:attr=\"out\" a:attr2=\"now\"></e>"},
      {"sibling top-level elements, quotes, empty tags",
       "<doc    a= '2' >\r\n  <doc  d=\" '3\"  >\r\n    <test/>\r\n  </doc>\r\n</doc>\r\n"
       "<doc    a= \"2\" >\r\n  <doc  d=' 3'  >\r\n    <test/>\r\n  </doc>\r\n</doc>",
       "<doc a=\"2\">\n  <doc d=\" '3\">\n    <test></test>\n  </doc>\n</doc>\n"
       "<doc a=\"2\">\n  <doc d=\" 3\">\n    <test></test>\n  </doc>\n</doc>"},
      {"start tag over several lines, tabs kept",
       "<product\r\n  xmlns=\"http://example.org/products\"\r\n  xmlns:sup=\"http://example.org/suppliers\"\r\n"
       "  name='rotating disc Energymeter'\r\n  id=\"P\t\t184.435\"\r\n"
       "  classification = 'MeasuringInstruments/Electrical/Energy/'>\r\n  <parts>\r\n  </parts>\r\n</product>",
       "<product xmlns=\"http://example.org/products\" xmlns:sup=\"http://example.org/suppliers\" "
       "classification=\"MeasuringInstruments/Electrical/Energy/\" id=\"P\t\t184.435\" "
       "name=\"rotating disc Energymeter\">\n  <parts>\n  </parts>\n</product>"},
      {"empty-element tags with spaces", "<doc  a=\"2\" / >\r\n<doc  /    >\r\n<doc></doc>",
       "<doc a=\"2\"></doc>\n<doc></doc>\n<doc></doc>"},
      {"spaces around = and in end tag", "<doc  a = \"2\" d =   \" 3\"\r\nz = \"1\"   >\r\n   a  b   c\r\n< / doc   >",
       "<doc a=\"2\" d=\" 3\" z=\"1\">\n   a  b   c\n</doc>"},
      {"double quote in a single-quoted value", "<a v='say \"hi\"'/>", "<a v=\"say &quot;hi&quot;\"></a>"},
      {"declaration, doctype and CDATA", "<?xml version=\"1.0\"?>\n<!DOCTYPE a>\n<a><![CDATA[x<y]]></a>",
       "<a>x&lt;y</a>"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(XML_C14N(c.In), c.Want);
  }
  // In turn: a start tag that never ends, an attribute without a value, a value without its
  // closing quote, and an end tag without ">".
  for (const char* bad : {"<a", "<a b>", "<a b='1>", "<a></ a"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(XML_C14N(bad), std::invalid_argument);
  }
}

// Where W3C Canonical XML applies (one well-formed document, no tabs or character references in
// attribute values, no '>' in text, no namespace declaration repeating one in scope) the two
// forms agree. Deliberate differences: sibling top-level elements, spaces around "/" in tags, tabs
// in attribute values (W3C writes &#x9;) and repeated namespace declarations are kept.
TEST(UBLCanonical, AgreesWithW3CCanonicalXml) {
  const auto dir = UBLTest::TempDir();
  // Each name serves both as the file name in the temporary folder and as the label of a failure.
  // The fourth text is only the first half of the sibling case above, because xmllint accepts a
  // single top-level element.
  std::vector<std::pair<std::string, std::string>> inputs = {
      {"case1.xml", "<doc id=\"123\">\r\n</doc>"},
      {"case2.xml", "<doc z=\"1\" a=\"2\" d=\"3\">\r\n</doc>"},
      {"case3.xml",
       "<e a:attr2=\"now\" xmlns=\"http://www.ietf.org\" attr=\"I'm\" xmlns:b=\"http://www.ietf.org\" attr2=\"all\" "
       "a:attr=\"out\" xmlns:a=\"http://www.w3.org\" b:attr=\"sorted\"></e>"},
      {"case4.xml", "<doc    a= '2' >\r\n  <doc  d=\" '3\"  >\r\n    <test/>\r\n  </doc>\r\n</doc>"},
  };
  for (const char* example : {"UBL-Invoice-2.1-Example.xml", "UBL-Invoice-2.1-Example-Trivial.xml",
                              "UBL-CreditNote-2.1-Example.xml"})
    inputs.emplace_back(example, UBLTest::ReadFile(UBLTest::SharedData() / "ubl-2.1" / "xml" / example));
  for (const auto& [name, text] : inputs) {
    SCOPED_TRACE(name);
    UBLTest::WriteFile(dir / name, text);
    int status = 0;
    std::string w3c = UBLTest::Run("xmllint --nonet --c14n " + UBLTest::Quote(dir / name), status);
    // When xmllint fails, its output is no canonical form to compare with, so the test stops and
    // shows that output instead.
    ASSERT_EQ(status, 0) << w3c;
    EXPECT_EQ(XML_C14N(text), w3c);
  }
}
