#pragma once

#include <Currency.h>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

// The back office's JSON documents, member for member. Member names and their order are the back
// office's; posted documents are written in exactly the order declared here.

struct TSerialNumber {
  std::string serialnumber;
};

struct TAttachment {
  std::string uri;
  std::string content;
};

struct TPostSalesItem {
  std::string itemcode;
  std::string location;
  std::string description;
  std::string uom;
  std::string batch;
  std::optional<double> disc;  // the line's discount amount; none writes null
  Currency qty;
  double unitprice = 0;
  std::string project;
  std::string tax;
  double taxamt = 0;
  double amount = 0;
  std::vector<TSerialNumber> sdsserialnumber;
};

struct TPostSalesInvoice {
  std::string docno;
  std::string code;
  std::string agent;
  std::string project;
  std::string docdate;
  std::string docref4;
  int updatecount = 0;
  int submissiontype = 18;
  std::string description;
  std::vector<TAttachment> attachments;
  std::vector<TPostSalesItem> sdsdocdetail;
};

struct TPaymentKnockoff {
  std::string docno;
  std::string doctype;
  double koamt = 0;
  bool knockoff = false;
};

struct TCustomerPaymentDoc {
  int dockey = 0;
  std::string docno;
  std::string docdate;
  std::string code;
  std::string paymentmethod;
  double docamt = 0;
  double currencyrate = 0;
  std::string description;
  std::string chequenumber;
  int updatecount = 0;
  std::vector<TPaymentKnockoff> sdsknockoff;
  std::string pmtype;
};

struct TGetSalesItem {
  int dtlkey = 0;
  std::string itemcode;
  std::string description;
  std::string uom;
  double rate = 0;
  std::string batch;
  nlohmann::json disc;  // as the back office sent it (number, text or null)
  Currency qty;
  double unitprice = 0;
  double amount = 0;
  std::string tax;
  double taxamt = 0;
  bool taxinclusive = false;
  std::string account;
  std::vector<TSerialNumber> sdsserialnumber;
};

struct TGetSalesInvoice {
  int dockey = 0;
  std::string docno;
  std::string code;
  std::string companyname;
  double docamt = 0;
  std::string agent;
  std::string docdate;
  std::string docref4;
  std::string remark1;
  int updatecount = 0;
  std::string description;
  std::vector<TAttachment> attachments;
  std::vector<TGetSalesItem> sdsdocdetail;
};

struct TRootObject {
  std::vector<TGetSalesInvoice> data;
};

struct TCustomerPayment {
  int dockey = 0;
  std::string docno;
  std::string name;
  std::string currencycode;
  double currencyrate = 0;
  std::string chequenumber;
  std::string pmtype;
  double docamt = 0;
  double localdocamt = 0;
  int updatecount = 0;
  std::string paymentmethod;
};

struct TPaymentRoot {
  std::vector<TCustomerPayment> data;
};

// Posted documents as compact JSON. An invoice carries every member (empty texts as "", empty
// arrays as []); a payment leaves out every member whose value is an empty text, also in its
// knock-offs.
std::string InvoiceToJson(const TPostSalesInvoice& invoice);
std::string PaymentToJson(const TCustomerPaymentDoc& payment);

// Replies mapped by member name: members not declared are ignored, declared members missing keep
// their empty or zero value, null counts as missing. Throws std::runtime_error naming the member
// when a declared member has the wrong JSON type, or when `reply` is not an object.
TRootObject SalesInvoicesFromJson(const nlohmann::json& reply);
TPaymentRoot PaymentsFromJson(const nlohmann::json& reply);
