/*
 * Encodes a whole clip in memory with libvorbis and gathers the Ogg pages into one byte vector.
 * The three header packets go first, then samples enter in chunks, and after each chunk the
 * finished blocks become packets, the packets pages, and the pages output. A final write of zero
 * samples tells the encoder that the stream has ended.
 */
#include "platform/audio/ogg_encode.h"

#include <vorbis/vorbisenc.h>

#include <cstdlib>
#include <algorithm>
#include <cstring>

namespace XK {

namespace {

void Append(std::vector<uint8_t>& out, const ogg_page& page) {
  out.insert(out.end(), page.header, page.header + page.header_len);
  out.insert(out.end(), page.body, page.body + page.body_len);
}

} // namespace

std::vector<uint8_t> xk_Audio_EncodeOggVorbis(const std::vector<int16_t>& samples, int channels, int sampleRate,
                                              float quality) {
  std::vector<uint8_t> out;
  if (channels < 1 || sampleRate <= 0 || samples.size() % size_t(channels) != 0) {
    return out;
  }
  vorbis_info vi;
  vorbis_info_init(&vi);
  if (vorbis_encode_init_vbr(&vi, channels, sampleRate, quality) != 0) {
    vorbis_info_clear(&vi);
    return out;
  }
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_dsp_state vd;
  vorbis_block vb;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, 0x546f6c6d);

  ogg_packet header, comments, codebooks;
  vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
  ogg_stream_packetin(&os, &header);
  ogg_stream_packetin(&os, &comments);
  ogg_stream_packetin(&os, &codebooks);
  ogg_page page;
  // Flushing forces the headers out even if the page is not full, so audio starts on a fresh page
  // as the Vorbis mapping requires.
  while (ogg_stream_flush(&os, &page) != 0) {
    Append(out, page);
  }

  const size_t frames = samples.size() / size_t(channels);
  constexpr size_t kChunk = 4096;
  bool done = false;
  for (size_t at = 0; !done;) {
    // Frames 5000 long go in as 4096, 904 and then 0. Empty input reaches the 0 pass at once.
    const size_t n = std::min(kChunk, frames - at);
    if (n == 0) {
      vorbis_analysis_wrote(&vd, 0);
    } else {
      float** buffer = vorbis_analysis_buffer(&vd, int(n));
      for (size_t f = 0; f < n; ++f) {
        for (int c = 0; c < channels; ++c) {
          // Splits the interleaved samples into one array per channel, scaled to -1.0 up to just
          // under 1.0.
          buffer[c][f] = float(samples[(at + f) * size_t(channels) + size_t(c)]) / 32768.0f;
        }
      }
      vorbis_analysis_wrote(&vd, int(n));
      at += n;
    }
    // A chunk may complete no block or several, so each stage is drained before more samples are
    // written.
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&vd, &packet)) {
        ogg_stream_packetin(&os, &packet);
        while (ogg_stream_pageout(&os, &page) != 0) {
          Append(out, page);
          done = done || ogg_page_eos(&page);
        }
      }
    }
    if (n == 0) {
      while (ogg_stream_flush(&os, &page) != 0) {
        Append(out, page);
      }
      done = true;
    }
  }
  // Released in reverse order of set-up, with vi last because the encoder state refers to it.
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return out;
}

} // namespace XK
