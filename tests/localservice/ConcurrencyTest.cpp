/*
 * Runs eight clients in threads of their own against one service and checks that their accounts
 * stay apart. Each thread logs in, then creates a folder, uploads a picture and sends one more
 * request per round. The threads count failures in separate slots, which are read after the join.
 */
#include <gtest/gtest.h>

#include <thread>

#include "localservice/ServiceHarness.h"

namespace localservice::testing {
namespace {

TEST(LocalServiceConcurrency, ManyClientsAtOnceKeepTheirOwnAccounts) {
  Harness harness;
  constexpr int kClients = 8;
  constexpr int kRounds = 6;
  for (int client = 0; client < kClients; ++client) {
    harness.service->Store().SetUser("user" + std::to_string(client), "pw" + std::to_string(client), 10'000'000,
                                     10'000'000);
  }
  std::vector<std::thread> clients;
  std::vector<int> failures(kClients, 0);
  for (int client = 0; client < kClients; ++client) {
    // The client number is captured by value, since the loop may have moved on before the thread
    // reads it.
    clients.emplace_back([&, client] {
      const std::string name = std::to_string(client);
      const Answer login = harness.Call(1000, "1.1", LoginContent("user" + name, "pw" + name), "");
      const std::string session = login.Text("/zem/response/session_id");
      for (int round = 0; round < kRounds; ++round) {
        const Answer folder = harness.Call(
            2100, "1.0", "<name>f" + std::to_string(round) + "</name><description/><position>1</position>", session);
        failures[client] += folder.Error() != 0;
        failures[client] += harness.AddMedia(session, "m.jpg", "image", std::string(5000 + round, 'm')) == 0;
        failures[client] += harness.Call(1002, "1.0", "<client_type>retail</client_type>", session).Error() != 0;
      }
    });
  }
  for (std::thread& client : clients) client.join();
  for (int client = 0; client < kClients; ++client) {
    EXPECT_EQ(failures[client], 0) << client;
    const std::string name = std::to_string(client);
    const std::string session = harness.Login("user" + name, "pw" + name);
    // The six folders of the rounds join the one the account starts with, which makes seven.
    EXPECT_EQ(harness.Call(2000, "1.1", "", session).Count("/zem/response/folder"), kRounds + 1);
    const Answer archive = harness.Call(4080, "1.0", "<items from=\"1\" count=\"100\"/>", session);
    EXPECT_EQ(archive.Text("//items/@max"), std::to_string(kRounds));
  }
}

}  // namespace
}  // namespace localservice::testing
