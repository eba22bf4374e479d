/*
 * Encodes frames drawn by the caller as MPEG-4 video in a container file. All FFmpeg objects sit
 * in one local Encoder, so each early return releases what was built so far. A frame is drawn as
 * BGRA, converted to YUV 4:2:0, encoded and written, and a null frame at the end drains the
 * encoder before the trailer. The codec must be open before its parameters are copied to the
 * stream, and the header must be written before the first packet.
 */
#include "platform/movie/movie.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace XK {

namespace {

// Everything one encoding holds, freed together.
struct Encoder {
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  SwsContext* scaler = nullptr;
  bool fileOpen = false;

  // The FFmpeg free functions used here accept null, so a half-built Encoder can be torn down. The
  // file is closed before the format context is freed, because its handle lives in format->pb.
  ~Encoder() {
    sws_freeContext(scaler);
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&codec);
    if (format && fileOpen) {
      avio_closep(&format->pb);
    }
    avformat_free_context(format);
  }

  // Sends one frame (null flushes) and writes every packet that comes out.
  bool Write(AVFrame* input, AVStream* stream) {
    if (avcodec_send_frame(codec, input) < 0) {
      return false;
    }
    // One frame may yield no packet or several. EAGAIN means the encoder wants more input, and EOF
    // means a flush is complete; both are normal ends.
    for (;;) {
      const int r = avcodec_receive_packet(codec, packet);
      if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) {
        return true;
      }
      if (r < 0) {
        return false;
      }
      // Writing the header may change the stream's time base. At 25 fps, timestamp 1 in units of
      // 1/25 becomes 512 in units of 1/12800.
      av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
      packet->stream_index = stream->index;
      if (av_interleaved_write_frame(format, packet) < 0) {
        return false;
      }
    }
  }
};

} // namespace

bool xk_Movie_Encode(const std::string& path, uint32_t width, uint32_t height, int fps, int frames,
                     const std::function<void(int index, uint8_t* bgra)>& draw, std::string* error) {
  std::string ignored;
  error = error ? error : &ignored;
  Encoder e;
  if (avformat_alloc_output_context2(&e.format, nullptr, nullptr, path.c_str()) < 0 || !e.format) {
    *error = "no container for " + path;
    return false;
  }
  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
  AVStream* stream = codec ? avformat_new_stream(e.format, nullptr) : nullptr;
  e.codec = codec ? avcodec_alloc_context3(codec) : nullptr;
  if (!stream || !e.codec) {
    *error = "no MPEG-4 encoder";
    return false;
  }
  e.codec->width = int(width);
  e.codec->height = int(height);
  // One tick is one frame, which lets the frame index serve as its timestamp below.
  e.codec->time_base = AVRational{1, fps};
  e.codec->framerate = AVRational{fps, 1};
  e.codec->pix_fmt = AV_PIX_FMT_YUV420P;
  e.codec->gop_size = fps;
  // A quarter of a bit per pixel: 640 x 480 at 30 fps gives 2,304,000 bits per second. Widening
  // first keeps the product out of 32-bit arithmetic.
  e.codec->bit_rate = int64_t(width) * height * fps / 4;
  // Such containers keep the codec's headers once in the file header, and the encoder has to know
  // this before it is opened.
  if (e.format->oformat->flags & AVFMT_GLOBALHEADER) {
    e.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  }
  stream->time_base = e.codec->time_base;
  if (avcodec_open2(e.codec, codec, nullptr) < 0 || avcodec_parameters_from_context(stream->codecpar, e.codec) < 0) {
    *error = "cannot open the encoder";
    return false;
  }
  if (avio_open(&e.format->pb, path.c_str(), AVIO_FLAG_WRITE) < 0) {
    *error = "cannot write " + path;
    return false;
  }
  e.fileOpen = true;
  e.frame = av_frame_alloc();
  e.packet = av_packet_alloc();
  e.scaler = sws_getContext(int(width), int(height), AV_PIX_FMT_BGRA, int(width), int(height), AV_PIX_FMT_YUV420P,
                            SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (!e.frame || !e.packet || !e.scaler || avformat_write_header(e.format, nullptr) < 0) {
    *error = "cannot start the file";
    return false;
  }
  e.frame->format = AV_PIX_FMT_YUV420P;
  e.frame->width = int(width);
  e.frame->height = int(height);
  if (av_frame_get_buffer(e.frame, 0) < 0) {
    *error = "out of memory";
    return false;
  }
  std::vector<uint8_t> bgra(size_t(width) * height * 4);
  for (int i = 0; i < frames; ++i) {
    draw(i, bgra.data());
    // The encoder may still hold a reference to the previous picture; this gives the frame its own
    // buffer before it is overwritten.
    if (av_frame_make_writable(e.frame) < 0) {
      *error = "out of memory";
      return false;
    }
    const uint8_t* planes[1] = {bgra.data()};
    const int strides[1] = {int(width * 4)};
    sws_scale(e.scaler, planes, strides, 0, int(height), e.frame->data, e.frame->linesize);
    e.frame->pts = i;
    if (!e.Write(e.frame, stream)) {
      *error = "encoding failed";
      return false;
    }
  }
  if (!e.Write(nullptr, stream) || av_write_trailer(e.format) < 0) {
    *error = "cannot finish the file";
    return false;
  }
  return true;
}

} // namespace XK
