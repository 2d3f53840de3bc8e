/*
 * Drives the XML signature and XAdES bindings through their getters and setters and compares the
 * result with saved XML or with the values read back. Most tests start from a New function with
 * auto-creation on, so that a chain of getters builds the missing elements on its way. Others load
 * a short text or switch the options off to see how absent, malformed or unknown content is
 * treated.
 */
#include <UBL_XAdESv132_2_1.h>
#include <UBL_xmldsig_core_schema_2_1.h>

#include "TestSupport.h"

using namespace DataBinding;
using namespace UBL_xmldsig_core_schema_2_1;

// The first save happens before any child is touched, so the root must be an empty element that
// already declares the ds prefix.
TEST(UBLSignature, NewSignatureRootIsPrefixed) {
  auto sig = NewSignature(dboAutoCreateNodes);
  std::string text = sig->GetXMLDoc()->SaveToString();
  EXPECT_NE(text.find("<ds:Signature xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\"/>"), std::string::npos) << text;
  // Each getter in the chain creates the element it stands for, and Add appends the Reference.
  // This one line therefore yields three nested levels.
  sig->Get_SignedInfo()->Get_Reference()->Add()->Set_DigestValue("abc=");
  EXPECT_NE(sig->GetXMLDoc()->SaveToString().find(
                "<ds:SignedInfo><ds:Reference><ds:DigestValue>abc=</ds:DigestValue></ds:Reference></ds:SignedInfo>"),
            std::string::npos);
}

// Covers what reading gives for an absent child, a child with text, and text that does not
// convert.
TEST(UBLSignature, IntegerAndStringChildren) {
  auto data = NewX509Data(dboAutoCreateNodes);
  auto serial = data->Get_X509IssuerSerial();
  // Without a default an absent integer reads as 0. The read does not create the element, even
  // with auto-creation on, as the next check shows.
  EXPECT_EQ(serial->Get_X509SerialNumber(), 0);
  EXPECT_FALSE(serial->Get_X509SerialNumberExists());
  serial->SetDefaultIntegerValue(7);  // absent child: the default, as text, then converted
  EXPECT_EQ(serial->Get_X509SerialNumber(), 7);
  EXPECT_FALSE(serial->Get_X509SerialNumberExists());

  struct TCase { const char* Text; bool Ok; int Want; };
  // The cases mark the edges of a 32-bit int: -2147483648 still fits, while 2147483648 is one
  // above the maximum and throws. White space around the digits and one leading sign are accepted.
  // An element that is present but empty is not treated as absent: it throws instead of giving 0.
  for (const TCase& c : {TCase{" 42 ", true, 42}, {"-2147483648", true, INT32_MIN}, {"+42", true, 42},
                         {"2147483648", false, 0}, {"+-1", false, 0}, {"+", false, 0}, {"", false, 0},
                         {"1234567890123456789012345678901234567890", false, 0}, {"12a", false, 0}}) {
    SCOPED_TRACE(c.Text);
    // Empty options are enough here, because the getters find the elements in the loaded text and
    // nothing has to be created.
    auto loaded = GetX509Data(TXMLDocument::LoadFromString(
                                  std::string("<ds:X509Data xmlns:ds='http://www.w3.org/2000/09/xmldsig#'>"
                                              "<ds:X509IssuerSerial><ds:X509SerialNumber>") +
                                  c.Text + "</ds:X509SerialNumber></ds:X509IssuerSerial></ds:X509Data>"),
                              {})
                      ->Get_X509IssuerSerial();
    if (c.Ok)
      EXPECT_EQ(loaded->Get_X509SerialNumber(), c.Want);
    else
      EXPECT_THROW(loaded->Get_X509SerialNumber(), EConvertError);
  }
  EXPECT_EQ(data->Get_X509SubjectName(), "");
  data->SetDefaultStringValue("none");
  EXPECT_EQ(data->Get_X509SubjectName(), "none");
  EXPECT_FALSE(data->Get_X509SubjectNameExists());
}

TEST(UBLSignature, SettingAnAbsentValueChildWithoutAutoCreateFails) {
  auto ref = NewReference(dboAutoCreateNodes);
  // The element is created first and loses auto-creation afterwards, so the setter meets an
  // existing Reference without a DigestValue. The message then gives the path of the existing node
  // with its prefix, followed by the bare name of the missing child.
  ref->SetOptions({});
  try {
    ref->Set_DigestValue("x");
    // FAIL returns from the test and does not throw, so the handler below sees exceptions from the
    // setter alone.
    FAIL();
  } catch (const EXMLDataBindingException& e) {
    EXPECT_STREQ(e.what(),
                 "Node \"/ds:Reference/DigestValue\" in namespace \"http://www.w3.org/2000/09/xmldsig#\" does not exists");
  }
}

// Both pairs of accessors work on one element: a value set through either name replaces what the
// other reads.
TEST(UBLSignature, PgpKeyPacketAlternativesShareOneElement) {
  auto pgp = NewPGPData(dboAutoCreateNodes);
  pgp->Set_PGPKeyPacket_0("packet");
  EXPECT_EQ(pgp->Get_PGPKeyPacket(), "packet");
  pgp->Set_PGPKeyPacket("other");
  EXPECT_EQ(pgp->Get_PGPKeyPacket_0(), "other");
}

// Of the four children, x:Other is in a foreign namespace and ds:Unknown has the right namespace
// but is no alternative of the choice. The walk and the count must pass over both, which leaves
// two.
TEST(UBLSignature, KeyInfoChoiceVisitsAlternativesOnly) {
  auto doc = TXMLDocument::LoadFromString(
      "<ds:KeyInfo xmlns:ds='http://www.w3.org/2000/09/xmldsig#' xmlns:x='urn:x'>"
      "<ds:KeyName>k</ds:KeyName><x:Other/><ds:X509Data/><ds:Unknown/></ds:KeyInfo>");
  auto info = GetKeyInfo(doc, {});
  auto choice = info->Get_Choice();
  std::vector<std::string> seen;
  // The variable starts empty and is handed back on each call, so it serves both as the current
  // position and as the result. The loop ends when the call returns false.
  for (IDataBindingNode e; choice->GetNextChild(e);) seen.push_back(e->GetClassInfo().Name);
  EXPECT_EQ(seen, (std::vector<std::string>{"TXMLSimpleOWideStringListItem", "TXMLX509DataType"}));
  EXPECT_EQ(choice->GetCount(), 2);
  // The new KeyName goes in front of the node passed in, so it becomes child 0. With MgmtData
  // appended later the count goes from 2 to 4.
  auto name = choice->InsertKeyName(choice->GetChild(0));
  name->SetValue("first");
  EXPECT_EQ(std::static_pointer_cast<TXMLSimpleOWideStringListItem>(choice->GetChild(0))->GetValue(), "first");
  choice->AddMgmtData()->SetValue("m");
  EXPECT_EQ(choice->GetCount(), 4);
}

TEST(UBLSignature, TransformItemsAndAttribute) {
  auto transform = NewTransform(dboAutoCreateNodes);
  // The transform is itself the list of its XPath items, so Add and Count are called on it
  // directly, next to its attribute setter.
  transform->Add()->SetValue("not(ancestor-or-self::ext:UBLExtensions)");
  transform->Set_Algorithm("http://www.w3.org/TR/1999/REC-xpath-19991116");
  EXPECT_EQ(transform->Count(), 1);
  EXPECT_NE(transform->GetXMLDoc()->SaveToString().find(
                "<ds:Transform xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\" "
                "Algorithm=\"http://www.w3.org/TR/1999/REC-xpath-19991116\">"
                "<ds:XPath>not(ancestor-or-self::ext:UBLExtensions)</ds:XPath></ds:Transform>"),
            std::string::npos);
}

// Elements of two namespaces meet in one tree: the XAdES elements use the default namespace, the
// signature elements below them the ds prefix, and both are declared once on the root.
TEST(UBLSignature, XadesPropertiesReachXmlDsigElements) {
  auto props = UBL_XAdESv132_2_1::NewQualifyingProperties(dboAutoCreateNodes);
  props->Set_Target("#signature");
  auto signedProps = props->Get_SignedProperties();
  signedProps->Set_Id("id-xades-signed-props");
  auto signature = signedProps->Get_SignedSignatureProperties();
  // Twenty-four hours after the epoch is 1970-01-02T00:00:00, and with these options the text
  // carries no zone.
  signature->Set_SigningTime(TDateTime(std::chrono::hours(24)));
  auto cert = signature->Get_SigningCertificate()->Add();
  cert->Get_CertDigest()->Get_DigestMethod()->Set_Algorithm("http://www.w3.org/2001/04/xmlenc#sha256");
  // The second Get_CertDigest must return the element made by the line before; a second CertDigest
  // would break the expected text.
  cert->Get_CertDigest()->Set_DigestValue("abc=");
  cert->Get_IssuerSerial()->Set_X509IssuerName("CN=Test CA");
  EXPECT_EQ(signature->Get_SigningTime(), TDateTime(std::chrono::hours(24)));
  EXPECT_EQ(props->GetXMLDoc()->SaveToString(),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<QualifyingProperties xmlns=\"http://uri.etsi.org/01903/v1.3.2#\" "
            "xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\" Target=\"#signature\">"
            "<SignedProperties Id=\"id-xades-signed-props\"><SignedSignatureProperties>"
            "<SigningTime>1970-01-02T00:00:00</SigningTime><SigningCertificate><Cert><CertDigest>"
            "<ds:DigestMethod Algorithm=\"http://www.w3.org/2001/04/xmlenc#sha256\"/><ds:DigestValue>abc=</ds:DigestValue>"
            "</CertDigest><IssuerSerial><ds:X509IssuerName>CN=Test CA</ds:X509IssuerName></IssuerSerial></Cert>"
            "</SigningCertificate></SignedSignatureProperties></SignedProperties></QualifyingProperties>\n");
}

// A time stamp's type restricts the generic one; its repeatable choice of encapsulated and XML
// time stamps is the inherited one.
TEST(UBLSignature, TimeStampOffersTheGenericChoice) {
  auto stamp = UBL_XAdESv132_2_1::NewSignatureTimeStamp(dboAutoCreateNodes);
  EXPECT_STREQ(stamp->GetClassInfo().Base->Name, "TXMLGenericTimeStampType");
  stamp->Set_Id("ts");
  auto choice = stamp->Get_Choice();
  choice->AddEncapsulatedTimeStamp()->Set_Value("MIIB");
  // Include goes between the two choice entries on purpose. It stays there in the saved text,
  // since children are appended in the order of the calls, but the walk over the choice must leave
  // it out.
  stamp->Get_Include()->Add()->Set_URI("#signed");
  choice->AddXMLTimeStamp();
  std::vector<std::string> seen;
  for (IDataBindingNode e; choice->GetNextChild(e);) seen.push_back(e->GetClassInfo().Name);
  EXPECT_EQ(seen, (std::vector<std::string>{"TXMLEncapsulatedPKIDataType", "TXMLAnyType"}));
  EXPECT_EQ(stamp->GetXMLDoc()->SaveToString(),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<SignatureTimeStamp xmlns=\"http://uri.etsi.org/01903/v1.3.2#\" Id=\"ts\">"
            "<EncapsulatedTimeStamp>MIIB</EncapsulatedTimeStamp><Include URI=\"#signed\"/><XMLTimeStamp/>"
            "</SignatureTimeStamp>\n");
}
