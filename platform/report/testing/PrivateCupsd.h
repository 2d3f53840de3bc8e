#pragma once

// A CUPS scheduler of the test's own on a free 127.0.0.1 port, with its configuration, spool and
// log in a temporary folder; CUPS_SERVER points at it while it lives and the process is stopped
// when it is destroyed. Raw queues write their jobs into files of that folder: a queue without a
// driver starts no process for a file: device and so writes nothing, so the queues get a driver
// description whose only filter passes every job through unchanged.
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cups/cups.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

class TPrivateCupsd {
public:
  TPrivateCupsd() {
    if (!FDir.isValid()) return;
    FDir.setAutoRemove(!std::getenv("KASSORA_KEEP_CUPSD"));
    FPort = FreePort();
    const QString root = FDir.path();
    for (const char* sub : {"spool", "spool/tmp", "cache", "state", "log", "out", "ppd"}) QDir(root).mkpath(sub);
    QFile::setPermissions(root + "/out", QFileDevice::Permissions(0x7777));
    Write("cupsd.conf",
          "Listen 127.0.0.1:" + std::to_string(FPort) + "\n"
          "ServerName 127.0.0.1\nLogLevel warn\nBrowsing Off\nWebInterface No\nDefaultAuthType None\n"
          "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
          "<Policy default>\n  <Limit All>\n    Order deny,allow\n    Allow all\n  </Limit>\n</Policy>\n");
    const std::string r = root.toStdString();
    Write("cups-files.conf",
          "FileDevice Yes\nServerRoot " + r + "\nRequestRoot " + r + "/spool\nTempDir " + r + "/spool/tmp\n"
          "CacheDir " + r + "/cache\nStateDir " + r + "/state\nErrorLog " + r + "/log/error_log\n"
          "AccessLog " + r + "/log/access_log\nPageLog " + r + "/log/page_log\nSystemGroup root\n");
    Write("passthrough.ppd", PassThroughPpd);
    FProcess.setProcessChannelMode(QProcess::MergedChannels);
    FProcess.start("/usr/sbin/cupsd", {"-f", "-c", root + "/cupsd.conf", "-s", root + "/cups-files.conf"});
    if (!FProcess.waitForStarted(10000)) return;
    const std::string server = "127.0.0.1:" + std::to_string(FPort);
    setenv("CUPS_SERVER", server.c_str(), 1);
    cupsSetServer(server.c_str());
    for (int i = 0; i < 100 && !FReady; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      FReady = Connectable();
    }
  }

  ~TPrivateCupsd() {
    if (FProcess.state() != QProcess::NotRunning) {
      FProcess.terminate();
      if (!FProcess.waitForFinished(10000)) {
        FProcess.kill();
        FProcess.waitForFinished(5000);
      }
    }
    unsetenv("CUPS_SERVER");
    cupsSetServer(nullptr);
  }

  bool Ready() const { return FReady; }
  std::string ErrorLog() const { return Read(FDir.path() + "/log/error_log"); }

  // Adds an enabled raw queue whose jobs land in OutputFile(name); false with lpadmin's words in
  // `why`.
  bool AddRawQueue(const std::string& name, std::string& why) {
    QProcess lpadmin;
    lpadmin.setProcessChannelMode(QProcess::MergedChannels);
    lpadmin.start("/usr/sbin/lpadmin", {"-h", QString("127.0.0.1:%1").arg(FPort), "-p", QString::fromStdString(name), "-E", "-v",
                                        QString::fromStdString("file://" + OutputFile(name)), "-P", FDir.filePath("passthrough.ppd")});
    lpadmin.waitForFinished(30000);
    why = lpadmin.readAll().toStdString();
    return lpadmin.exitStatus() == QProcess::NormalExit && lpadmin.exitCode() == 0;
  }

  bool SetDefault(const std::string& name) {
    QProcess lpadmin;
    lpadmin.start("/usr/sbin/lpadmin", {"-h", QString("127.0.0.1:%1").arg(FPort), "-d", QString::fromStdString(name)});
    lpadmin.waitForFinished(30000);
    return lpadmin.exitCode() == 0;
  }

  std::string OutputFile(const std::string& queue) const { return (FDir.path() + "/out/").toStdString() + queue; }

  // Waits until the queue has no pending job, then returns what its file holds.
  std::string WaitForOutput(const std::string& queue) {
    for (int i = 0; i < 200; ++i) {
      cups_job_t* jobs = nullptr;
      const int active = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue.c_str(), 0, CUPS_WHICHJOBS_ACTIVE);
      cupsFreeJobs(active, jobs);
      if (active == 0) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return Read(QString::fromStdString(OutputFile(queue)));
  }

  static std::string Read(const QString& path) {
    std::ifstream in(path.toStdString(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

private:
  static constexpr const char* PassThroughPpd =
      "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n*LanguageVersion: English\n"
      "*LanguageEncoding: ISOLatin1\n*PCFileName: \"PASSTHRU.PPD\"\n*Manufacturer: \"Test\"\n*Product: \"(Pass Through)\"\n"
      "*ModelName: \"Pass Through\"\n*ShortNickName: \"Pass Through\"\n*NickName: \"Pass Through\"\n"
      "*PSVersion: \"(3010.000) 0\"\n*LanguageLevel: \"3\"\n*ColorDevice: False\n*DefaultColorSpace: Gray\n"
      "*FileSystem: False\n*Throughput: \"1\"\n*cupsVersion: 2.4\n"
      "*cupsFilter: \"application/vnd.cups-raw 0 gziptoany\"\n*cupsFilter: \"application/pdf 0 gziptoany\"\n"
      "*OpenUI *PageSize: PickOne\n*DefaultPageSize: A4\n*PageSize A4: \"\"\n*CloseUI: *PageSize\n"
      "*DefaultImageableArea: A4\n*ImageableArea A4: \"0 0 595 842\"\n*DefaultPaperDimension: A4\n*PaperDimension A4: \"595 842\"\n";

  static int FreePort() {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    close(s);
    return ntohs(address.sin_port);
  }

  bool Connectable() const {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(FPort));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(s);
    return ok;
  }

  void Write(const char* name, const std::string& text) {
    std::ofstream(FDir.filePath(name).toStdString()) << text;
  }

  // In /tmp whatever TMPDIR says: the scheduler's filters run as another user and must reach the
  // spool folder, which a private test folder would hide.
  QTemporaryDir FDir{"/tmp/kassora-cupsd-XXXXXX"};
  QProcess FProcess;
  int FPort = 0;
  bool FReady = false;
};
