#include "game/rules/byte_record.h"

void CByteWriter::Put(uint32_t value, size_t bytes) {
  if (!mOk || mSize - mPos < bytes) {
    mOk = false;
    return;
  }
  for (size_t i = 0; i < bytes; ++i) mBuffer[mPos + i] = static_cast<uint8_t>(value >> (8 * i));
  mPos += bytes;
}

void CByteWriter::Skip(size_t bytes) {
  if (!mOk || mSize - mPos < bytes) {
    mOk = false;
    return;
  }
  for (size_t i = 0; i < bytes; ++i) mBuffer[mPos + i] = 0;
  mPos += bytes;
}

uint32_t CByteReader::Get(size_t bytes) {
  if (!mOk || mSize - mPos < bytes) {
    mOk = false;
    return 0;
  }
  uint32_t value = 0;
  for (size_t i = 0; i < bytes; ++i) value |= static_cast<uint32_t>(mBuffer[mPos + i]) << (8 * i);
  mPos += bytes;
  return value;
}

void CByteReader::Skip(size_t bytes) {
  if (!mOk || mSize - mPos < bytes) {
    mOk = false;
    return;
  }
  mPos += bytes;
}
