#pragma once

#include <Framework.AppType.h>
#include <WebForm.h>

#include <memory>
#include <string>
#include <vector>

// Base of the web application object the host registers. Descendants initialise in Setup and
// clean up in TearDown: the factory calls Setup right after making the object and TearDown right
// before destroying it, so constructors and destructors of descendants stay trivial.
class TIWApp {
public:
  virtual ~TIWApp() = default;

  void SetHostName(const std::string& hostName) { FHostName = hostName; }
  const std::string& HostName() const { return FHostName; }

  virtual void Setup() {}
  virtual void TearDown() {}
  virtual std::string AppFormID() const { return {}; }
  virtual Framework::TAppType AppType() const { return Framework::TAppType{}; }
  virtual std::vector<std::string> ContentFiles() const { return {}; }
  virtual TIWAppForm* MainForm() const { return nullptr; }

private:
  std::string FHostName;
};

// Calls TearDown before deleting; TearDown must not throw.
struct TIWAppDeleter {
  void operator()(TIWApp* app) const;
};
using TIWAppPtr = std::unique_ptr<TIWApp, TIWAppDeleter>;

// Makes a new object of one application class.
using TIWAppClass = std::unique_ptr<TIWApp> (*)();

template <class T>
TIWAppClass IWAppClassOf() {
  return [] { return std::unique_ptr<TIWApp>(new T()); };
}

// The one application class of the process, registered by the host at start-up.
class TIWAppFactory {
public:
  // EIWAssertion ("App.IW") when a class is already registered.
  static void Register(TIWAppClass appClass);
  static void UnRegister();
  // A new application object with Setup done. Throws std::runtime_error
  // "IWApp class not registered." when none is.
  static TIWAppPtr New();
};
