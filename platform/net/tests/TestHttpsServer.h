#pragma once

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

// A loopback HTTPS server (time_server.py beside this file) with a certificate for 127.0.0.1 from a
// test CA generated per run. Stops when destroyed.
class TTestHttpsServer {
public:
  TTestHttpsServer() {
    namespace fs = std::filesystem;
    FDir = fs::temp_directory_path() / ("kassora-https-" + std::to_string(::getpid()));
    fs::create_directories(FDir);
    const std::string d = FDir.string();
    const std::string ec = "-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
    Run("openssl req -x509 " + ec + " -keyout " + d + "/ca.key -out " + d +
        "/ca.pem -days 2 -subj '/CN=Kassora Test CA'");
    Run("openssl req " + ec + " -keyout " + d + "/srv.key -out " + d + "/srv.csr -subj '/CN=127.0.0.1'");
    Run("printf 'subjectAltName=IP:127.0.0.1\\n' > " + d + "/san.ext");
    Run("openssl x509 -req -in " + d + "/srv.csr -CA " + d + "/ca.pem -CAkey " + d + "/ca.key -CAcreateserial -out " +
        d + "/srv.pem -days 2 -extfile " + d + "/san.ext");
    Start((fs::path(__FILE__).parent_path() / "time_server.py").string(), d + "/srv.pem", d + "/srv.key");
  }
  ~TTestHttpsServer() {
    if (FPid > 0) {
      ::kill(FPid, SIGTERM);
      ::waitpid(FPid, nullptr, 0);
    }
    std::error_code ec;
    std::filesystem::remove_all(FDir, ec);
  }

  std::string Url(const std::string& path) const { return "https://127.0.0.1:" + std::to_string(FPort) + path; }
  std::string CaFile() const { return (FDir / "ca.pem").string(); }

private:
  static void Run(const std::string& command) {
    ASSERT_EQ(std::system((command + " >/dev/null 2>&1").c_str()), 0) << command;
  }

  void Start(const std::string& script, const std::string& cert, const std::string& key) {
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const char* argv[] = {"python3", script.c_str(), cert.c_str(), key.c_str(), nullptr};
    ASSERT_EQ(posix_spawnp(&FPid, "python3", &actions, nullptr, const_cast<char**>(argv), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    FILE* reader = ::fdopen(out[0], "r");
    ASSERT_NE(reader, nullptr);
    ASSERT_EQ(std::fscanf(reader, "%d", &FPort), 1) << "the test server did not start";
    std::fclose(reader);
  }

  std::filesystem::path FDir;
  pid_t FPid = 0;
  int FPort = 0;
};
