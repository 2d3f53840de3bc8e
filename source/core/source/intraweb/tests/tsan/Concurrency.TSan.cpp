// Built with ThreadSanitizer: many request threads at once on the handler registry and the
// resource cache. A data race fails the run.
#include "Content.Handlers.IW.h"
#include "ResourceCache.IW.h"

#include <WebCompression.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

class TCounter : public TContentBase {
public:
  void Execute(const TWebRequest&, TWebReply& reply) override { reply.Body = "ok"; }
};

}  // namespace

TEST(Concurrency, HandlersAddDeleteReplaceAndServeAtOnce) {
  TThreadSafeHandlers& handlers = TThreadSafeHandlers::Instance();
  std::vector<std::thread> threads;
  std::atomic<int> served = 0;
  // The steps run on (i + t) % 4 and the paths on i % 7. Since 4 and 7 share no factor, a thread
  // tries each kind of step on each path within 28 rounds. At i = 0 thread 0 adds /api/r0, thread
  // 1 deletes it and thread 2 replaces it.
  for (int t = 0; t < 6; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 400; ++i) {
        const std::string path = "/api/r" + std::to_string(i % 7);
        switch ((i + t) % 4) {
          case 0: handlers.Add(path, std::make_shared<TCounter>()); break;
          case 1: handlers.Delete(path); break;
          case 2: handlers.Replace(path, std::make_shared<TCounter>(), nullptr); break;
          default:
            // Another thread may delete or replace the path before Execute runs, so the call goes
            // through the value Find returned and does not look the path up again.
            if (auto handler = handlers.Find(path)) {
              TWebReply reply;
              handler->Execute(TWebRequest{}, reply);
              ++served;
            }
            TThreadSafeHandlers::TList list;
            handlers.GetList(list);
        }
      }
    });
  }
  // The threads hold references to locals of this test, and destroying a joinable std::thread ends
  // the program, so all are joined before anything else.
  for (std::thread& thread : threads) thread.join();
  TThreadSafeHandlers::TList rest;
  handlers.GetList(rest);
  // The loop walks the local list while the registry shrinks, and leaves no handler of this run
  // for later tests.
  for (const auto& [path, handler] : rest) handlers.Delete(path);
  SUCCEED() << served << " requests served";
}

TEST(Concurrency, CacheMissesOfTheSameAndOtherNamesAtOnce) {
  TResourceCache& cache = TResourceCache::Instance();
  IWCompressStreamProc = GzipCompress;
  cache.SetPreCompressionLevel(6);
  cache.SetOnLoadResource([](const std::string& name) -> std::optional<std::string> {
    if (name.starts_with("missing")) return std::nullopt;
    return std::string(4096, name.back());
  });
  std::vector<std::thread> threads;
  std::atomic<int> failures = 0;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 300; ++i) {
        // As 7 and 40 share no factor, 40 rounds take a thread through all 40 names, and the
        // offset t makes threads meet on one name: thread 0 at i = 1 and thread 7 at i = 0 both
        // get file7.js. Likewise 35 gives missing35 and 8 gives image8.png.
        const int n = (i * 7 + t) % 40;
        const std::string name = n % 5 == 0 ? "missing" + std::to_string(n)
                                 : n % 2   ? "file" + std::to_string(n) + ".js"
                                           : "image" + std::to_string(n) + ".png";
        std::string bytes;
        bool compressed = false;
        const bool found = cache.TryGetStream(name, bytes, compressed);
        // The compressed flag counts only for a found name: true for .js, false for .png.
        if (found != !name.starts_with("missing") || (found && compressed != name.ends_with(".js"))) ++failures;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures, 0);
  // The loader and the compression hook outlive this test, so they are reset once no thread can
  // still call them.
  cache.Clear();
  cache.SetOnLoadResource(nullptr);
  IWCompressStreamProc = nullptr;
}
