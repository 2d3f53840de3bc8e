/*
 * Turns invoices and payments into JSON text for posting, and turns JSON replies back into the
 * program's structs. Writing uses ordered_json, so members appear in the order they are assigned.
 * Reading goes through TReader, which leaves a field at its default when the member is missing or
 * null and throws when the type is wrong. Nested lists are read by passing one Read function to
 * Array, so a reply is walked from its "data" array down to serial numbers and attachments.
 */
#include "SalesInvoiceDTO.h"

#include <stdexcept>

using nlohmann::json;
using nlohmann::ordered_json;

namespace {

// Starts from an explicit array so that no serials give [] and not null.
ordered_json SerialsJson(const std::vector<TSerialNumber>& serials) {
  ordered_json list = ordered_json::array();
  for (const TSerialNumber& s : serials) list.push_back(ordered_json{{"serialnumber", s.serialnumber}});
  return list;
}

ordered_json ItemJson(const TPostSalesItem& item) {
  ordered_json j;
  j["itemcode"] = item.itemcode;
  j["location"] = item.location;
  j["description"] = item.description;
  j["uom"] = item.uom;
  j["batch"] = item.batch;
  // An unset discount is written as null, so the member is present either way. Both branches are
  // wrapped to give the conditional one type.
  j["disc"] = item.disc ? ordered_json(*item.disc) : ordered_json(nullptr);
  j["qty"] = item.qty.ToDouble();
  j["unitprice"] = item.unitprice;
  j["project"] = item.project;
  j["tax"] = item.tax;
  j["taxamt"] = item.taxamt;
  j["amount"] = item.amount;
  j["sdsserialnumber"] = SerialsJson(item.sdsserialnumber);
  return j;
}

// Sets a text member unless the text is empty.
void PutText(ordered_json& j, const char* name, const std::string& value) {
  // Leaves the member out altogether, where a plain assignment would send an empty string.
  if (!value.empty()) j[name] = value;
}

// Reads the declared members of one reply object.
class TReader {
public:
  // Keeps references to the object and the label without copying, so a reader must not outlive
  // either. The label opens each error message, which tells at what level of the reply the reading
  // failed.
  TReader(const json& object, const char* what) : FObject(object), FWhat(what) {
    if (!object.is_object()) throw std::runtime_error(std::string(what) + ": a JSON object was expected");
  }

  void Text(const char* name, std::string& target) const {
    if (const json* v = Find(name, &json::is_string)) target = v->get<std::string>();
  }
  // Accepts 5 but throws on 5.0, which JSON parsing stores as a floating-point number. Real takes
  // both.
  void Integer(const char* name, int& target) const {
    if (const json* v = Find(name, &json::is_number_integer)) target = v->get<int>();
  }
  void Real(const char* name, double& target) const {
    if (const json* v = Find(name, &json::is_number)) target = v->get<double>();
  }
  // The number passes through a double on its way to Currency.
  void Fixed(const char* name, Currency& target) const {
    if (const json* v = Find(name, &json::is_number)) target = Currency::FromDouble(v->get<double>());
  }
  void Boolean(const char* name, bool& target) const {
    if (const json* v = Find(name, &json::is_boolean)) target = v->get<bool>();
  }
  // Copies the member whatever its type, and unlike the other readers also copies an explicit
  // null. It is used for "disc", whose type is left open.
  void Any(const char* name, json& target) const {
    if (const auto it = FObject.find(name); it != FObject.end()) target = *it;
  }
  // Appends to target without clearing it, so callers pass a fresh vector. An exception from read
  // leaves the elements read so far in place.
  template <class T, class F>
  void Array(const char* name, std::vector<T>& target, F read) const {
    if (const json* v = Find(name, &json::is_array))
      for (const json& element : *v) target.push_back(read(element));
  }

private:
  // The member, or null when it is missing or null; throws when it is of another type.
  const json* Find(const char* name, bool (json::*fits)() const noexcept) const {
    const auto it = FObject.find(name);
    if (it == FObject.end() || it->is_null()) return nullptr;
    // The type test is passed in as a pointer to a json member function, which lets all the typed
    // readers share this one lookup and its error message.
    if (!((*it).*fits)()) throw std::runtime_error(std::string(FWhat) + ": member \"" + name + "\" has the wrong type");
    return &*it;
  }

  const json& FObject;
  const char* FWhat;
};

// The reader is a temporary that lives until the end of the statement, long enough for its single
// call.
TSerialNumber ReadSerial(const json& j) {
  TSerialNumber s;
  TReader(j, "serial number").Text("serialnumber", s.serialnumber);
  return s;
}

TAttachment ReadAttachment(const json& j) {
  TAttachment a;
  const TReader r(j, "attachment");
  r.Text("uri", a.uri);
  r.Text("content", a.content);
  return a;
}

}  // namespace

namespace {

// Fields of the line not named in the reply keep the defaults of TGetSalesItem. One serial number
// of the wrong type makes the whole line fail, and with it the whole reply.
TGetSalesItem ReadSalesItem(const json& j) {
  TGetSalesItem i;
  const TReader r(j, "sales invoice line");
  r.Integer("dtlkey", i.dtlkey);
  r.Text("itemcode", i.itemcode);
  r.Text("description", i.description);
  r.Text("uom", i.uom);
  r.Real("rate", i.rate);
  r.Text("batch", i.batch);
  r.Any("disc", i.disc);
  r.Fixed("qty", i.qty);
  r.Real("unitprice", i.unitprice);
  r.Real("amount", i.amount);
  r.Text("tax", i.tax);
  r.Real("taxamt", i.taxamt);
  r.Boolean("taxinclusive", i.taxinclusive);
  r.Text("account", i.account);
  r.Array("sdsserialnumber", i.sdsserialnumber, ReadSerial);
  return i;
}

// Unknown members are ignored, so additional fields in a reply do no harm. The dates stay text as
// received.
TGetSalesInvoice ReadSalesInvoice(const json& j) {
  TGetSalesInvoice d;
  const TReader r(j, "sales invoice");
  r.Integer("dockey", d.dockey);
  r.Text("docno", d.docno);
  r.Text("code", d.code);
  r.Text("companyname", d.companyname);
  r.Real("docamt", d.docamt);
  r.Text("agent", d.agent);
  r.Text("docdate", d.docdate);
  r.Text("docref4", d.docref4);
  r.Text("remark1", d.remark1);
  r.Integer("updatecount", d.updatecount);
  r.Text("description", d.description);
  r.Array("attachments", d.attachments, ReadAttachment);
  r.Array("sdsdocdetail", d.sdsdocdetail, ReadSalesItem);
  return d;
}

TCustomerPayment ReadPayment(const json& j) {
  TCustomerPayment p;
  const TReader r(j, "customer payment");
  r.Integer("dockey", p.dockey);
  r.Text("docno", p.docno);
  r.Text("name", p.name);
  r.Text("currencycode", p.currencycode);
  r.Real("currencyrate", p.currencyrate);
  r.Text("chequenumber", p.chequenumber);
  r.Text("pmtype", p.pmtype);
  r.Real("docamt", p.docamt);
  r.Real("localdocamt", p.localdocamt);
  r.Integer("updatecount", p.updatecount);
  r.Text("paymentmethod", p.paymentmethod);
  return p;
}

}  // namespace

// Writes every member even when its text is empty, unlike PaymentToJson. An invoice without lines
// or attachments carries empty arrays.
std::string InvoiceToJson(const TPostSalesInvoice& invoice) {
  ordered_json j;
  j["docno"] = invoice.docno;
  j["code"] = invoice.code;
  j["agent"] = invoice.agent;
  j["project"] = invoice.project;
  j["docdate"] = invoice.docdate;
  j["docref4"] = invoice.docref4;
  j["updatecount"] = invoice.updatecount;
  j["submissiontype"] = invoice.submissiontype;
  j["description"] = invoice.description;
  ordered_json attachments = ordered_json::array();
  for (const TAttachment& a : invoice.attachments) attachments.push_back(ordered_json{{"uri", a.uri}, {"content", a.content}});
  j["attachments"] = attachments;
  ordered_json lines = ordered_json::array();
  for (const TPostSalesItem& item : invoice.sdsdocdetail) lines.push_back(ItemJson(item));
  j["sdsdocdetail"] = lines;
  // dump throws when a text is not valid UTF-8, so descriptions and names must already be in that
  // encoding.
  return j.dump();
}

// Empty texts are left out, while numbers are written even when zero. A payment with no cheque
// number and a docamt of 0 therefore has no "chequenumber" member but does have "docamt": 0.
std::string PaymentToJson(const TCustomerPaymentDoc& payment) {
  ordered_json j;
  j["dockey"] = payment.dockey;
  PutText(j, "docno", payment.docno);
  PutText(j, "docdate", payment.docdate);
  PutText(j, "code", payment.code);
  PutText(j, "paymentmethod", payment.paymentmethod);
  j["docamt"] = payment.docamt;
  j["currencyrate"] = payment.currencyrate;
  PutText(j, "description", payment.description);
  PutText(j, "chequenumber", payment.chequenumber);
  j["updatecount"] = payment.updatecount;
  // The array is written even without knock-offs, and within each entry the empty texts are
  // dropped in the same way.
  ordered_json knockoffs = ordered_json::array();
  for (const TPaymentKnockoff& k : payment.sdsknockoff) {
    ordered_json o;
    PutText(o, "docno", k.docno);
    PutText(o, "doctype", k.doctype);
    o["koamt"] = k.koamt;
    o["knockoff"] = k.knockoff;
    knockoffs.push_back(o);
  }
  j["sdsknockoff"] = knockoffs;
  PutText(j, "pmtype", payment.pmtype);
  return j.dump();
}

// A reply without "data", or with it null, gives an empty result and no error. A reply that is not
// an object, or one bad element at any depth, throws, so a partly read list never reaches the
// caller.
TRootObject SalesInvoicesFromJson(const json& reply) {
  TRootObject root;
  TReader(reply, "sales invoice reply").Array("data", root.data, ReadSalesInvoice);
  return root;
}

// Follows the same rules as SalesInvoicesFromJson, with its own label in the errors.
TPaymentRoot PaymentsFromJson(const json& reply) {
  TPaymentRoot root;
  TReader(reply, "customer payment reply").Array("data", root.data, ReadPayment);
  return root;
}
