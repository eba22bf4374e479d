/*
 * Turns a folder into archive bytes in two passes and signs them with an RSA key through OpenSSL.
 * Scan reads the tree into sorted Nodes, Layout flattens those into a name block and fixed-size
 * records, and xk_WadPack_Build writes the tables with gaps for offsets and sizes, which it fills
 * in as it appends each file. Signing comes last, because the digest covers the bytes present at
 * that moment. Numbers are written little-endian, the signature and modulus included.
 */
#include "tools/wad_pack/wad_pack.h"

#include "engine/foundation/files/path.h"
#include "engine/foundation/files/sha256.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>

namespace fs = std::filesystem;

namespace {

struct Node {
  std::string name;
  std::vector<Node> directories;
  std::vector<std::pair<std::string, fs::path>> files;
};

// Collects entries in maps keyed by upper-cased name, so the archive order is sorted and does not
// depend on the order in which the disk lists them. The path must end in the folder's name: for
// "content/DATA_CORE/" filename() is empty, and so would be the root's name.
bool Scan(const fs::path& folder, Node* node, std::string* error) {
  node->name = xk_StrUpperCopy(folder.filename().string());
  std::map<std::string, fs::path> dirs, files;
  std::error_code ec;
  // If the folder cannot be opened, the iterator starts at its end and the loop body is skipped,
  // which is why ec is tested afterwards.
  for (const fs::directory_entry& e : fs::directory_iterator(folder, ec)) {
    const std::string name = xk_StrUpperCopy(e.path().filename().string());
    auto& into = e.is_directory() ? dirs : files;
    if (into.count(name)) {
      *error = "two names differ only in case: " + e.path().string();
      return false;
    }
    into[name] = e.path();
  }
  if (ec) {
    *error = "cannot list " + folder.string();
    return false;
  }
  for (const auto& [name, path] : dirs) {
    node->directories.emplace_back();
    // The pointer to back() stays valid during the recursion, because the call only grows vectors
    // inside the child.
    if (!Scan(path, &node->directories.back(), error)) return false;
  }
  for (const auto& [name, path] : files) node->files.emplace_back(name, path);
  return true;
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Overwrites four bytes that must already exist; it does not grow the vector.
void Put32At(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

struct Layout {
  std::vector<char> names;
  // A directory's words are name offset, file count, directory count and 0; a file's are name
  // offset, stored size, file index and 0.
  std::vector<uint32_t> records; // 4 words each, depth first
  std::vector<fs::path> filePaths;
  std::vector<size_t> fileRecords; // record index of each file
  uint32_t directories = 0;

  uint32_t Name(const std::string& name) {
    const uint32_t offset = static_cast<uint32_t>(names.size());
    names.insert(names.end(), name.begin(), name.end());
    names.push_back(0);
    return offset;
  }

  // Writes the directory's record, then its subdirectories in full, then its own files. For a root
  // with MAPS (two files), TEXT (one file) and two files of its own, the records run root, MAPS,
  // its 2 files, TEXT, its file, then the root's 2 files: 8 in all.
  void Add(const Node& node) {
    ++directories;
    const uint32_t words[4] = {Name(node.name), static_cast<uint32_t>(node.files.size()),
                               static_cast<uint32_t>(node.directories.size()), 0};
    records.insert(records.end(), words, words + 4);
    for (const Node& sub : node.directories) Add(sub);
    for (const auto& [name, path] : node.files) {
      fileRecords.push_back(records.size() / 4);
      // The stored size is not known until the file has been packed, so it starts as 0 and is
      // patched later through fileRecords.
      const uint32_t file[4] = {Name(name), 0, static_cast<uint32_t>(filePaths.size()), 0};
      records.insert(records.end(), file, file + 4);
      filePaths.push_back(path);
    }
  }
};

bool ReadFile(const fs::path& path, std::vector<uint8_t>* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

using KeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using BnPtr = std::unique_ptr<BIGNUM, decltype(&BN_free)>;

KeyPtr LoadKey(const fs::path& keyPath, std::string* error) {
  FILE* f = std::fopen(keyPath.c_str(), "rb");
  if (!f) {
    *error = "cannot open key " + keyPath.string();
    return KeyPtr(nullptr, EVP_PKEY_free);
  }
  // No password callback is given, so for an encrypted key OpenSSL falls back on its default one,
  // which prompts on the terminal.
  KeyPtr key(PEM_read_PrivateKey(f, nullptr, nullptr, nullptr), EVP_PKEY_free);
  std::fclose(f);
  if (!key) *error = "not a private key: " + keyPath.string();
  return key;
}

// With bn null, OpenSSL allocates the number and the returned pointer owns it. If the key lacks
// the parameter the result stays null, so callers must test it.
BnPtr Param(EVP_PKEY* key, const char* name) {
  BIGNUM* bn = nullptr;
  EVP_PKEY_get_bn_param(key, name, &bn);
  return BnPtr(bn, BN_free);
}

} // namespace

bool xk_WadPack_Build(const fs::path& folder, const WadPackOptions& options, std::vector<uint8_t>* out,
                      std::string* error) {
  Node root;
  if (!fs::is_directory(folder)) {
    *error = "not a folder: " + folder.string();
    return false;
  }
  if (!Scan(folder, &root, error)) return false;
  Layout layout;
  layout.Add(root);
  const uint32_t fileCount = static_cast<uint32_t>(layout.filePaths.size());

  std::vector<uint8_t>& a = *out;
  // Earlier failures leave *out untouched; a failure after this point leaves a partial archive in
  // it.
  a.clear();
  a.push_back(0x34);
  a.push_back(0x12);
  a.push_back(0x00);
  a.push_back(0x02); // version 0x200
  Put32(a, options.compress ? 2u : 0u);
  Put32(a, static_cast<uint32_t>(layout.names.size()));
  a.insert(a.end(), layout.names.begin(), layout.names.end());
  Put32(a, layout.directories);
  Put32(a, fileCount);
  Put32(a, fileCount);
  const size_t offsetTable = a.size();
  // Reserves one 32-bit offset per file, filled in the loop below once each file's position is
  // known.
  a.resize(a.size() + 4u * fileCount);
  const size_t recordTable = a.size();
  for (uint32_t w : layout.records) Put32(a, w);

  for (uint32_t i = 0; i < fileCount; ++i) {
    std::vector<uint8_t> bytes;
    if (!ReadFile(layout.filePaths[i], &bytes)) {
      *error = "cannot read " + layout.filePaths[i].string();
      return false;
    }
    // Keeps offsets and sizes within 32 bits, with 64 bytes spare for the 4-byte word before an
    // entry. The size test comes first, so the subtraction cannot wrap.
    if (bytes.size() > 0x7FFFFFF0u || a.size() > 0xFFFFFFFFu - bytes.size() - 64) {
      *error = "archive too large at " + layout.filePaths[i].string();
      return false;
    }
    const uint32_t offset = static_cast<uint32_t>(a.size());
    Put32At(a, offsetTable + 4u * i, offset);
    size_t stored = bytes.size();
    if (options.compress) {
      uLongf packedSize = compressBound(static_cast<uLong>(bytes.size()));
      std::vector<uint8_t> packed(packedSize);
      const bool shrinks = compress2(packed.data(), &packedSize, bytes.data(), static_cast<uLong>(bytes.size()),
                                     Z_BEST_COMPRESSION) == Z_OK &&
                           packedSize < bytes.size();
      // An equal or larger result counts as not shrinking. An empty file takes the raw branch,
      // since zlib's output has a header and checksum even for no input.
      if (shrinks) {
        Put32(a, static_cast<uint32_t>(bytes.size()));
        a.insert(a.end(), packed.begin(), packed.begin() + static_cast<long>(packedSize));
        stored = 4 + packedSize;
      } else {
        // Marks a raw entry. It cannot be mistaken for an unpacked size, as those are limited to
        // 0x7FFFFFF0 above.
        Put32(a, 0xFFFFFFFFu);
        a.insert(a.end(), bytes.begin(), bytes.end());
        stored = 4 + bytes.size();
      }
    } else {
      a.insert(a.end(), bytes.begin(), bytes.end());
    }
    // Patches word 1 of the file's 16-byte record: record 3 is written at recordTable + 52. In a
    // compressed archive the size includes the leading word, so an empty file has 4.
    Put32At(a, recordTable + 16u * layout.fileRecords[i] + 4, static_cast<uint32_t>(stored));
  }
  return true;
}

// Computes value^d mod n with no padding scheme. The value must be below the modulus, or the
// public exponent gives back only its remainder.
bool xk_WadPack_RawSign(const std::vector<uint8_t>& value, const fs::path& keyPath, std::vector<uint8_t>* signature,
                        std::string* error) {
  KeyPtr key = LoadKey(keyPath, error);
  if (!key) return false;
  BnPtr n = Param(key.get(), OSSL_PKEY_PARAM_RSA_N);
  BnPtr d = Param(key.get(), OSSL_PKEY_PARAM_RSA_D);
  BnPtr m(BN_lebin2bn(value.data(), static_cast<int>(value.size()), nullptr), BN_free);
  BnPtr s(BN_new(), BN_free);
  std::unique_ptr<BN_CTX, decltype(&BN_CTX_free)> ctx(BN_CTX_new(), BN_CTX_free);
  if (!n || !d || !m || !s || !ctx || !BN_mod_exp(s.get(), m.get(), d.get(), n.get(), ctx.get())) {
    *error = "signing failed";
    return false;
  }
  signature->assign(512, 0);
  // A 2048-bit key gives at most 256 bytes, and the rest are zeros. BN_bn2lebinpad returns -1 if
  // the number does not fit.
  if (BN_bn2lebinpad(s.get(), signature->data(), 512) == 512) return true;
  *error = "the key is longer than a 512-byte signature";
  return false;
}

bool xk_WadPack_Sign(std::vector<uint8_t>* archive, const fs::path& keyPath, std::string* error) {
  XK::Sha256 context;
  uint8_t digest[32];
  xk_Sha256_Init(&context);
  xk_Sha256_Update(&context, archive->data(), archive->size());
  xk_Sha256_Final(&context, digest);
  std::vector<uint8_t> signature;
  if (!xk_WadPack_RawSign(std::vector<uint8_t>(digest, digest + 32), keyPath, &signature, error)) return false;
  // The archive grows only on success. Signing twice would put a second signature over the first.
  archive->insert(archive->end(), signature.begin(), signature.end());
  return true;
}

bool xk_WadPack_PublicModulus(const fs::path& keyPath, std::vector<uint8_t>* modulus, std::string* error) {
  KeyPtr key = LoadKey(keyPath, error);
  if (!key) return false;
  BnPtr n = Param(key.get(), OSSL_PKEY_PARAM_RSA_N);
  if (!n) {
    *error = "not an RSA key: " + keyPath.string();
    return false;
  }
  // Sized to the number itself, 256 bytes for a 2048-bit key, without the zero padding that
  // signatures have.
  modulus->assign(static_cast<size_t>(BN_num_bytes(n.get())), 0);
  BN_bn2lebinpad(n.get(), modulus->data(), static_cast<int>(modulus->size()));
  return true;
}

bool xk_WadPack_GenerateKey(const fs::path& keyPath, std::string* error) {
  KeyPtr key(EVP_RSA_gen(2048), EVP_PKEY_free);
  // The file is opened only once a key exists, so a failed generation does not wipe a key already
  // stored there.
  FILE* f = key ? std::fopen(keyPath.c_str(), "wb") : nullptr;
  if (!f) {
    *error = "cannot make a key at " + keyPath.string();
    return false;
  }
  // The null cipher means that the private key is written unencrypted.
  const bool ok = PEM_write_PrivateKey(f, key.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1;
  std::fclose(f);
  if (!ok) *error = "cannot write the key to " + keyPath.string();
  return ok;
}
