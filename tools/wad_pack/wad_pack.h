#pragma once
// Packs a folder into a WAD archive and signs it.
//
// The folder's own name, upper-cased, becomes the archive's root directory, so packing
// content/DATA_CORE gives entries named DATA_CORE\... Names are stored upper-cased. With
// compression every entry that shrinks is stored zlib-compressed, the others raw.
//
// The signature is RSA over the SHA-256 digest of everything before it: the digest, read as a
// little-endian number, raised to the private exponent; 512 bytes, little-endian.
//
// Build-time tool code: every function fills `error` when it returns false, and they share no
// state, so any thread may call them.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct WadPackOptions {
  bool compress = true;
};

// Builds the unsigned archive bytes of `folder`; false with a message on failure.
bool xk_WadPack_Build(const std::filesystem::path& folder, const WadPackOptions& options, std::vector<uint8_t>* out,
                      std::string* error);
// Appends the 512-byte signature made with the PEM private key at keyPath.
bool xk_WadPack_Sign(std::vector<uint8_t>* archive, const std::filesystem::path& keyPath, std::string* error);
// The key's public modulus, little-endian (for tests and tools that check archives).
bool xk_WadPack_PublicModulus(const std::filesystem::path& keyPath, std::vector<uint8_t>* modulus,
                              std::string* error);
// Raises `value` (little-endian, at most 512 bytes) to the key's private exponent: a raw signature.
bool xk_WadPack_RawSign(const std::vector<uint8_t>& value, const std::filesystem::path& keyPath,
                        std::vector<uint8_t>* signature, std::string* error);
// Writes a fresh 2048-bit RSA private key (PEM).
bool xk_WadPack_GenerateKey(const std::filesystem::path& keyPath, std::string* error);
