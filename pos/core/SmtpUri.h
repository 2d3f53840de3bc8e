#pragma once

#include <string>
#include <string_view>

// Mail-server settings of a terminal, kept in its SMTP_URI column as a URI:
//   smtp://user:password@host:port?from=sender    (plain or STARTTLS as the server offers)
//   smtps://user:password@host:port?from=sender   (TLS from the start)
// User, password and sender are percent-encoded. The password is a secret: never log or show it.
struct TSMTP_URI {
  std::string Host;
  std::string Password;
  int Port = 587;
  std::string Sender;
  std::string UserName;  // also the terminal's mail address shown on the settings pages
  int UseTLS = 0;        // above 0: mail goes out over a secure connection

  // Defaults: no host, port 587, no TLS.
  void Clear();
  // Reads the URI; false (and the record cleared) when the text is not such a URI.
  bool Decode(std::string_view text);
  std::string Encode() const;
};
