// The cloud fiscalisation stand on a loopback port, with its own certificate authority, a client
// certificate it demands and the key that signs the requests. It trusts nothing of another test.
#pragma once

#include <QDir>
#include <QFile>
#include <nlohmann/json.hpp>

#include "platform/io/process.h"
#include "platform/testing/folders.h"
#include "platform/testing/python_peer.h"
#include "platform/testing/test_certificates.h"
#include "platform/testing/testing.h"

namespace tillon::driver::onec::testing {

inline constexpr char16_t kCloudStand[] = u"stands/cloudfiscal/cloud_fiscal_server.py";
inline constexpr char16_t kCloudInn[] = u"7700000000";

// Makes the key that signs requests and its public half, in the test's folder.
inline void MakeSignKey(const QString& key, const QString& public_key) {
  if (RunProcess(u"openssl"_s, {u"genrsa"_s, u"-out"_s, key, u"2048"_s}).exit_code != 0 ||
      RunProcess(u"openssl"_s, {u"rsa"_s, u"-in"_s, key, u"-pubout"_s, u"-out"_s, public_key}).exit_code !=
          0) {
    throw Error(u"openssl made no signing key"_s);
  }
}

// One accepted post, as the stand received it.
struct CloudPost {
  QString path;
  QByteArray body;
  QByteArray signature;  // Base64, as sent
  nlohmann::ordered_json Json() const { return nlohmann::ordered_json::parse(body.toStdString()); }
};

class CloudStand {
 public:
  explicit CloudStand(const QStringList& options = {},
                      const TestCertificates& certificates = TestCertificates())
      : certificates_(certificates),
        record_(TestPath(u"cloud-posts-"_s + QString::number(++stands_))),
        sign_key_(TestPath(u"sign.pem"_s)),
        public_key_(TestPath(u"sign.pub"_s)),
        peer_(QString::fromUtf16(kCloudStand), Arguments(certificates, record_, options)) {
    if (!QFile::exists(sign_key_)) MakeSignKey(sign_key_, public_key_);
  }

  const TestCertificates& Certificates() const { return certificates_; }
  // Without the trailing "/", which the client adds.
  QString ServerUrl() const { return peer_.Url(u"/api/v2"); }
  QString SignKey() const { return sign_key_; }

  std::vector<CloudPost> Posts() const {
    std::vector<CloudPost> posts;
    for (int n = 1; QFile::exists(File(n, u".body")); ++n) {
      posts.push_back({QString::fromUtf8(Read(File(n, u".path"))), Read(File(n, u".body")),
                       Read(File(n, u".signature"))});
    }
    return posts;
  }

  // Whether `openssl dgst -verify` accepts the post's signature over its body, with the public half
  // of the signing key.
  bool SignatureVerifies(const CloudPost& post) const {
    const QString body = TestPath(u"verified.body"_s), signature = TestPath(u"verified.signature"_s);
    Write(body, post.body);
    Write(signature, QByteArray::fromBase64(post.signature));
    return RunProcess(u"openssl"_s,
                      {u"dgst"_s, u"-sha256"_s, u"-verify"_s, public_key_, u"-signature"_s, signature, body})
               .exit_code == 0;
  }

 private:
  static QStringList Arguments(const TestCertificates& certificates, const QString& record,
                               const QStringList& options) {
    QDir().mkpath(record);
    return certificates.MutualArguments() + QStringList{u"--record"_s, record} + options;
  }
  QString File(int n, QStringView suffix) const { return record_ + u"/"_s + QString::number(n) + suffix; }
  static QByteArray Read(const QString& name) {
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly)) throw Error(u"cannot read "_s + name);
    return file.readAll();
  }
  static void Write(const QString& name, const QByteArray& data) {
    QFile file(name);
    if (!file.open(QIODevice::WriteOnly)) throw Error(u"cannot write "_s + name);
    file.write(data);
  }

  static inline int stands_ = 0;
  TestCertificates certificates_;
  QString record_, sign_key_, public_key_;
  PythonPeer peer_;
};

}  // namespace tillon::driver::onec::testing
