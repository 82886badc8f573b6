#pragma once
// Media files through FFmpeg's format layer. Names come from databases and imported archives, so
// they are opened only as local files: "file:" and the absolute path, the file protocol alone,
// and no nested opens of other resources (concat lists, playlists, references inside a file).
#include "media/player/KT.FFmpeg.Decoder.h"

struct AVFormatContext;

class TktFFmpegFileStreamDecoder : public TktFFmpegDecoder {
public:
    TktFFmpegFileStreamDecoder();
    ~TktFFmpegFileStreamDecoder() override;

    // Nil when the file does not open or has neither video nor audio.
    static std::unique_ptr<TktFFmpegFileStreamDecoder> Open(std::u16string_view Value);

    AVFormatContext* FormatCtx() const noexcept { return FFormatCtx; }

protected:
    virtual bool DoOpen(std::u16string_view FileName);
    virtual bool OpenMedia(std::u16string_view FileName);
    virtual void InitStreams();
    // Hands the context to a pool thread to close; never waits.
    void FreeFormatCtx();

    bool DoSeekFile(int64_t Pos, bool Force) override;
    int32_t DoReadFrame(AVPacket* Packet) override;
    int64_t DoGetDuration() override;
    int32_t DoGetStreamCount() override;
    AVStream* DoGetStream(int32_t Index) override;
    AVStream* DoGetActiveVideoStream() override { return DoGetVideoStream(0); }
    AVStream* DoGetActiveAudioStream() override { return DoGetAudioStream(0); }
    AVStream* DoGetVideoStream(int32_t Index) override;
    AVStream* DoGetAudioStream(int32_t Index) override;
    AVStream* DoGetSubTitleStream(int32_t Index) override;

    AVFormatContext* FFormatCtx = nullptr;
    int64_t FDuration = 0;
    bool FDurationInited = false;
    bool FFirstPacket = true;

private:
    AVStream* NthStreamOfType(int32_t Type, int32_t Index) const;
    bool PacketScanSeek(AVStream* S, int64_t P);

    std::u16string FOpeningName;
};

// The URL FFmpeg gets for a local name: "file:" and the absolute, lexically normal path; empty
// for a name that is empty, holds a NUL or is not valid UTF-16.
std::string LocalMediaURL(std::u16string_view FileName);
