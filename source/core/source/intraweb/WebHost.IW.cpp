/*
 * Fills the server's callbacks with lambdas that capture nothing, so they reach their state
 * through their arguments, the current application or singletons. The page list links them:
 * OnNewSession stores a TIWFormController in the application, and both OnOpenMainForm and the
 * CurrentFormController hook read it back from there.
 */
#include "WebHost.IW.h"

#include "Common.IW.h"
#include "Content.Error.IW.h"
#include "Content.Handlers.IW.h"
#include "ExceptionRenderer.IW.h"
#include "Form.Controller.IW.h"
#include "Form.Factory.IW.h"
#include "ResourceCache.IW.h"

void UseWebCore(TWebServerOptions& options) {
  CurrentFormController = []() -> TIWFormController* {
    TIWApplication* application = CurrentWebApplication();
    return application ? application->Data<TIWFormController>() : nullptr;
  };
  options.OnNewSession = [](TIWApplication& application) {
    application.SetData(std::make_shared<TIWFormController>(application));
  };
  // The page list is used without a null check, so OnNewSession must have run for this application
  // first. Without an AppFormID hook the factory is asked for an empty id.
  options.OnOpenMainForm = [](TIWApplication& application) {
    const std::string id = AppFormID ? AppFormID() : std::string();
    application.Data<TIWFormController>()->AddForm(TIWFormFactory::New(id, nullptr));
  };
  options.StaticFile = [](const std::string& name, std::string& bytes, bool& compressed) {
    return TResourceCache::Instance().TryGetStream(name, bytes, compressed);
  };
  options.FindContentHandler = [](const std::string& path) { return TThreadSafeHandlers::Instance().Find(path); };
  options.ContentError = [](const std::exception& error, TWebReply& reply) {
    // The 500 stands for an error that is not an EContent; the body carries the error's text
    // either way.
    reply.Status = 500;
    if (const auto* content = dynamic_cast<const EContent*>(&error)) reply.Status = content->HttpStatus();
    if (const auto* unauthorized = dynamic_cast<const EContentUnauthorized*>(&error))
      reply.Headers["WWW-Authenticate"] = unauthorized->WWWAuthenticate();
    reply.ContentType = "application/json";
    reply.Body = TJsonResponseError(error.what()).ToString();
  };
  options.RenderException = [](const std::exception& error, const TWebRequest& request) {
    return TIWExceptionRendererEx::RenderHTML(error, request);
  };
}
