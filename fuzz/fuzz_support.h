#pragma once
// Shared helpers of the libFuzzer targets: a scratch folder for loaders that read files by
// name, and the engine services every target needs.

#include <cstddef>
#include <cstdint>
#include <string>

namespace XK::Fuzz {

// Starts the file layer and a scratch folder (on a memory file system when there is one) once
// per process, and makes the scratch folder the current one and the user folder, with the debug
// log thrown away.
void Init();
// Writes the bytes to a file of that name in the scratch folder and returns its full path.
std::string WriteFile(const char* name, const uint8_t* data, size_t size);
// The scratch folder.
const std::string& Folder();

// Splits fuzz input into length-prefixed pieces (one length byte each).
class Pieces {
public:
  Pieces(const uint8_t* data, size_t size) : m_at(data), m_end(data + size) {}
  bool Next(const uint8_t** piece, size_t* size);
  uint8_t Byte() { return m_at < m_end ? *m_at++ : 0; }

private:
  const uint8_t* m_at;
  const uint8_t* m_end;
};

} // namespace XK::Fuzz
