// The web host the browser tests drive: serves the test page on 127.0.0.1, prints "PORT <n>" and
// runs until its standard input closes. "/test/expire" ends the caller's session.
#include "BrowserTestPage.h"

#include <Content.Handlers.IW.h>
#include <Form.Factory.IW.h>
#include <WebTestHost.h>

#include <iostream>
#include <regex>
#include <string>

namespace {

class TExpireSession : public TContentBase {
public:
  explicit TExpireSession(TWebTestHost& host) : FHost(host) {}
  void Execute(const TWebRequest& request, TWebReply& reply) override {
    std::smatch m;
    const std::string cookie = request.Header("Cookie");
    if (std::regex_search(cookie, m, std::regex("KSESSIONID=([0-9a-f]+)"))) FHost.Server().Sessions().Remove(m[1]);
    reply.ContentType = "text/plain";
    reply.Body = "expired";
  }

private:
  TWebTestHost& FHost;
};

}  // namespace

int main(int argc, char** argv) {
  TWebTestHost::TSettings settings;
  settings.MainFormId = "BrowserTest.IW";
  if (argc > 1) settings.WebRoot = argv[1];
  TIWFormFactory::Register({"BrowserTest.IW"}, {IWAppFormClassOf<TBrowserTestPage>()});
  TWebTestHost host(settings);
  TThreadSafeHandlers::Instance().Add("/test/expire", std::make_shared<TExpireSession>(host));
  std::cout << "PORT " << host.Start() << std::endl;
  std::string line;
  while (std::getline(std::cin, line)) {
  }
  TThreadSafeHandlers::Instance().Delete("/test/expire");
  return 0;
}
