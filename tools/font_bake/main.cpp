// font_bake: bakes a TrueType font into a glyph image with a version-8 glyph table, or writes
// the built-in font's bitmap source. `font_bake --help` lists the options.
#include <cstdio>
#include <string>
#include <string_view>

#include "tools/common/command_line.h"
#include "tools/common/replace_file.h"
#include "tools/font_bake/font_bake.h"

namespace {

// Reports a failure itself, so the callers only have to turn the result into an exit status.
bool Write(const std::string& path, std::string_view bytes) {
  if (xk_Tool_ReplaceFile(path.c_str(), bytes)) return true;
  std::fprintf(stderr, "font_bake: cannot write %s\n", path.c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace XK::FontBake;
  BakeOptions options;
  std::string output, bitmapSource;
  CLI::App app{"Renders a TrueType font into a .tdx or .img font file (glyph page plus a version-8 glyph table "
               "in its data block), or the built-in 8 x 15 font's bitmap as C++ source.",
               "font_bake"};
  xk_Tool_SetExitStatus(app, "when the file was written", "when the font could not be read or baked or the file not written");
  app.add_option("--font", options.fontPath, "the TrueType font to render")->required()->check(CLI::ExistingFile);
  app.add_option("--size", options.pixelSize, "pixel height of the em square")->check(xk_Tool_Range(4, 256))->capture_default_str();
  app.add_option("--page-width", options.pageWidth, "width of the glyph page in pixels")->check(xk_Tool_Range(64, 4096))->capture_default_str();
  app.add_option("--out", output, "the font file to write; its extension (.tdx or .img) chooses the format");
  app.add_option("--default-bitmap", bitmapSource, "writes the built-in font's bitmap source instead");
  const auto endsWith = [&](const char* extension) {
    // The length test asks for at least one character before the extension, so a bare ".tdx" is
    // refused. The comparison is case-sensitive: "A.TDX" does not match.
    return output.size() > 4 && output.compare(output.size() - 4, 4, extension) == 0;
  };
  // The extra check spans two options, so it cannot hang on either alone: --out may be left out
  // only when --default-bitmap is given. A status of 0 or more ends the program with that status;
  // a negative one lets it go on.
  if (const int status = xk_Tool_Parse(app, argc, argv, [&] {
        if (bitmapSource.empty() && !endsWith(".tdx") && !endsWith(".img"))
          throw CLI::ValidationError("--out", "must name a .tdx or .img file (or give --default-bitmap)");
      });
      status >= 0)
    return status;
  std::string error;
  // The bitmap takes precedence: when both outputs are named, only the bitmap source is written.
  // Its cells have a fixed size, so --size and --page-width have no effect on this path.
  if (!bitmapSource.empty()) {
    uint32_t bits[64][8];
    if (!BakeDefaultBitmap(options.fontPath, bits, &error)) {
      std::fprintf(stderr, "font_bake: %s\n", error.c_str());
      return kToolExitFailed;
    }
    return Write(bitmapSource, DefaultBitmapSource(bits)) ? kToolExitOk : kToolExitFailed;
  }
  // The parse check has already limited the name to two extensions, so anything that is not .tdx
  // here is .img.
  const bool tdx = endsWith(".tdx");
  options.codes = LatinCodes();
  BakedFont font;
  if (!Bake(options, &font, &error)) {
    std::fprintf(stderr, "font_bake: %s\n", error.c_str());
    return kToolExitFailed;
  }
  const std::vector<uint8_t> bytes = WriteFontFile(font, tdx);
  // The length is passed along with the pointer because the file bytes contain zeros, at which a
  // plain C string would end.
  return Write(output, {reinterpret_cast<const char*>(bytes.data()), bytes.size()}) ? kToolExitOk : kToolExitFailed;
}
