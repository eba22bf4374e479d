#include "engine/foundation/files/wad.h"
#include "engine/foundation/files/wad_local.h"

#include "engine/foundation/files/bignum.h"
#include "engine/foundation/files/file_io.h"
#include "engine/foundation/files/sha256.h"
#include "engine/foundation/files/wad_public_key.h"

#include <cstring>
#include <mutex>

namespace {

constexpr uint32_t kPublicExponent = 65537;

std::mutex g_keyLock;
XK::BigNum g_modulus;
bool g_modulusSet = false;

XK::BigNum Modulus() {
  std::lock_guard<std::mutex> lock(g_keyLock);
  if (!g_modulusSet) {
    xk_BigNum_FromBytes(&g_modulus, XK::kWadPublicModulus, XK::kWadPublicModulusBytes);
    g_modulusSet = true;
  }
  return g_modulus;
}

} // namespace

void xk_WAD_SetPublicKey(const uint8_t* modulus, int bytes) {
  std::lock_guard<std::mutex> lock(g_keyLock);
  if (!modulus) {
    g_modulusSet = false;
    return;
  }
  xk_BigNum_FromBytes(&g_modulus, modulus, bytes);
  g_modulusSet = true;
}

// The recovered value must be exactly the digest: its low 32 bytes equal the digest and every
// other byte is zero. Checking only the low bytes would let a forger pick the high bytes.
bool xk_WAD_VerifySignature(XK::FileHandle* handle) {
  uint8_t digest[32];
  return xk_WAD_VerifySignedDigest(handle, digest);
}

bool xk_WAD_VerifySignedDigest(XK::FileHandle* handle, uint8_t digest[32]) {
  if (!handle || handle->length < XK::kWadSignatureBytes) return false;
  const long dataLength = handle->length - XK::kWadSignatureBytes;
  return xk_Sha256_HashFile(dataLength, handle, digest) && xk_WAD_VerifyDigestSignature(handle, digest);
}

bool xk_WAD_VerifyDigestSignature(XK::FileHandle* handle, const uint8_t digest[32]) {
  if (!handle || handle->length < XK::kWadSignatureBytes) return false;
  const long dataLength = handle->length - XK::kWadSignatureBytes;
  const XK::FileFunctions& f = xk_FileIO_Functions();
  uint8_t signature[XK::kWadSignatureBytes];
  if (f.Fseek(handle, dataLength, SEEK_SET) != 0 ||
      xk_File_Read(signature, XK::kWadSignatureBytes, handle) != XK::kWadSignatureBytes) {
    return false;
  }
  const XK::BigNum modulus = Modulus();
  if (xk_BigNum_BitLength(&modulus) < 512) return false;
  XK::BigNum s, e, m;
  xk_BigNum_FromBytes(&s, signature, XK::kWadSignatureBytes);
  // A value at or above the modulus would verify like its remainder, so one genuine signature
  // would give many accepted ones (s + k n): only the reduced form is a signature.
  if (xk_BigNum_Compare(&s, &modulus) >= 0) return false;
  xk_BigNum_Clear(&e);
  e.words[0] = kPublicExponent;
  xk_BigNum_ModExp(&m, &s, &e, &modulus);
  uint8_t recovered[XK::kWadSignatureBytes];
  xk_BigNum_ToBytes(&m, recovered);
  if (std::memcmp(recovered, digest, 32) != 0) return false;
  for (int i = 32; i < XK::kWadSignatureBytes; ++i) {
    if (recovered[i] != 0) return false;
  }
  return true;
}
