/*
 * Runs a web server inside the test process. The constructor completes the settings and lets
 * UseWebCore fill the options, Start fills the global hooks and the resource cache before it
 * creates the server, and the destructor takes them down again. Because hooks and cache are shared
 * by the process, a second host alive at the same time would overwrite the first one's.
 */
#include "WebTestHost.h"

#include <ClientLibraries.IW.h>
#include <Common.IW.h>
#include <DataTable.Editor.Files.h>
#include <Form.Controller.IW.h>
#include <ResourceCache.IW.h>
#include <WebCompression.h>
#include <WebHost.IW.h>
#include <WebLayout.h>

TWebTestHost::TWebTestHost(TSettings settings) : FSettings(std::move(settings)) {
  if (FSettings.NodeModules.empty()) FSettings.NodeModules = std::filesystem::path(KASSORA_REPOSITORY_DIR) / "node_modules";
  FOptions.ProductVersion = FSettings.ProductVersion;
  FOptions.SessionTimeout = FSettings.SessionTimeout;
  UseWebCore(FOptions);
}

TWebTestHost::~TWebTestHost() {
  // The server goes first because its callbacks use the hooks and the cache cleared below.
  if (FServer) FServer->Stop();
  FServer.reset();
  CurrentFormController = nullptr;
  ClearCommonHooks();
  TResourceCache::Instance().SetOnLoadResource({});
  TResourceCache::Instance().Clear();
  DataTable::Editor::SetFolder({});
}

int TWebTestHost::Start() {
  const std::string version = FSettings.ProductVersion;
  const std::string mainForm = FSettings.MainFormId;
  // The hooks capture copies, so they do not refer back to this host.
  ProductVersion = [version] { return version; };
  AppFormID = [mainForm] { return mainForm; };
  BasePathWithoutTrailingSlash = [] { return std::string(); };
  IWCompressStreamProc = GzipCompress;
  TResourceCache::Instance().Clear();
  TResourceCache::Instance().SetPreCompressionLevel(6);
  TResourceCache::Instance().SetOnLoadResource(ClientLibraryLoader(
      FSettings.NodeModules, FSettings.WebRoot.empty() ? TLoadResourceEvent{} : FolderResourceLoader(FSettings.WebRoot)));
  DataTable::Editor::SetFolder(FSettings.DataTablesEditorFolder);
  if (!FSettings.Templates.empty()) TIWTemplateProcessorHTML::SetTemplateFolder(FSettings.Templates);
  FServer = std::make_unique<TWebServer>(FOptions);
  return FServer->Start();
}

// Gives -1 until Start has created the server.
int TWebTestHost::Port() const { return FServer ? FServer->Port() : -1; }
