/*
 * Stores values low byte first, 0x0102 in two bytes as 02 01; a write or skip that does not fit
 * latches failure and moves nothing.
 */
#include "game/rules/byte_record.h"

void CByteWriter::Put(uint32_t value, size_t bytes) {
  // mPos never passes mSize, so this subtraction cannot wrap, as mPos + bytes could.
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

void CByteReader::Skip(size_t bytes) {
  if (!Ok()) return;
  if (static_cast<size_t>(mReader.end - mReader.at) < bytes) {
    mReader.overrun = true;
    return;
  }
  mReader.at += bytes;
}
