#pragma once

#include <WebServer.h>

#include <filesystem>
#include <memory>
#include <string>

// A web host for tests: the web server on 127.0.0.1 wired to the web core (UseWebCore), serving
// the client libraries from the repository's node_modules and other static files from an optional
// web root, with the hooks the core needs filled. The page the registry knows as `mainFormId`
// opens for every new session. Stops when destroyed.
class TWebTestHost {
public:
  struct TSettings {
    std::string MainFormId;
    std::string ProductVersion = "1.0.0";
    std::filesystem::path NodeModules;  // default: node_modules of the repository
    std::filesystem::path WebRoot;      // optional: the host's own files (app.css, images)
    std::filesystem::path Templates;    // optional: template folder of the template processor
    std::filesystem::path DataTablesEditorFolder;  // optional: the licensed DataTables Editor's files
    std::chrono::milliseconds SessionTimeout = std::chrono::minutes(20);
  };

  explicit TWebTestHost(TSettings settings);
  ~TWebTestHost();

  // Adjust before Start: the options the server will run with.
  TWebServerOptions& Options() { return FOptions; }
  int Start();
  int Port() const;
  std::string Origin() const { return "http://127.0.0.1:" + std::to_string(Port()); }
  TWebServer& Server() { return *FServer; }

private:
  TSettings FSettings;
  TWebServerOptions FOptions;
  std::unique_ptr<TWebServer> FServer;
};
