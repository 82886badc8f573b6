#pragma once
// Fakes the show model's tests share: render data of a medium or live show that record what
// reaches them, a show of three slides with a video on the second, and a renderer port.
#include "presentation/show/CR.Presentation.h"
#include "presentation/show/CR.PresentationList.h"
#include "presentation/show/CR.RenderPort.h"
#include "presentation/show/CR.ShowController.h"
#include "presentation/show/CR.Slide.h"
#include "presentation/show/CR.SlidePlaybackPorts.h"
#include "presentation/show/tests/CR.ShowTestRenderer.h"

#include <atomic>
#include <string>
#include <vector>

// Render data of a video or live show that records what reaches it.
struct TFakeMedia : TktShowResourceData, IktSlideMediaPlayer, IktLiveShowData {
    std::vector<std::string> Log;
    TktPlayerMediaType Type = TktPlayerMediaType::pmtFile;
    std::string DVDState = "title 1";
    TktLiveDataKind Kind = TktLiveDataKind::ldkPowerPoint;
    bool IsPaused = false;
    bool WantsSeekTimer = true;
    int32_t Resized = 0;

    TFakeMedia() : TktShowResourceData(TktShowResourceType::rtVideo, nullptr) {}
    void Play(uint32_t Flags) override { Log.push_back("play " + std::to_string(Flags)); }
    void Pause(uint32_t Flags) override { Log.push_back("pause " + std::to_string(Flags)); }
    void Stop() override { Log.push_back("stop"); }
    void PlayPrev() override { Log.push_back("prev"); }
    void PlayNext() override { Log.push_back("next"); }
    bool SeekStart(bool) override {
        Log.push_back("seek");
        return WantsSeekTimer;
    }
    void SeekEnd() override { Log.push_back("seek end"); }
    void ProgressStart() override { Log.push_back("drag"); }
    void ProgressEnd() override { Log.push_back("dropped"); }
    void GotoStart() override { Log.push_back("start"); }
    void SetAtEndOfSlide() override { Log.push_back("end"); }
    void SetProgress(int64_t Value) override { Log.push_back("at " + std::to_string(Value)); }

    TktPlayerMediaType MediaType() override { return Type; }
    std::shared_ptr<IMemoryStream> GetDVDBookMark() override {
        auto stream = NewMemoryStream();
        stream->WriteBytes(DVDState.data(), static_cast<int64_t>(DVDState.size()));
        return stream;
    }
    void SetDVDBookMark(IMemoryStream& BookMark) override {
        Log.push_back("dvd " + std::string(BookMark.Bytes().begin(), BookMark.Bytes().end()));
    }

    TktLiveDataKind LiveDataKind() const override { return Kind; }
    bool Paused() override { return IsPaused; }
    void PrevBuild(TktSlideElement*) override { Log.push_back("build back"); }
    void NextBuild(TktSlideElement*) override { Log.push_back("build on"); }
    void OutputResized() override { ++Resized; }
};

struct TShowFixture {
    TktShowController Controller;
    TktPresentation* P;
    std::vector<TktSlide*> Slides;
    std::shared_ptr<TFakeMedia> Media = std::make_shared<TFakeMedia>();
    TktSlideElement* Video = nullptr;

    explicit TShowFixture(TPresentationKind Kind = TPresentationKind::Presentation,
                          bool Interactive = false) {
        P = Controller.PresentationList().CreatePresentation(Kind);
        for (int i = 0; i < 3; ++i)
            Slides.push_back(P->CreateSlide());
        Video = Slides[1]->CreateElement(TktSlideElementType::etVideo);
        Video->SetForegroundResource(
            TktPresentationsLoader::CreateResource(TktShowResourceType::rtVideo, u"V"));
        Video->SetStylePropertyValue(u"Element", u"Interactive", TktFieldType::Boolean, Interactive);
        Controller.ResourceDataList().Add(Media); // the controller drives it
        Video->ForegroundPainter().SetResourceData(Media);
        Controller.SetPlayStateLow(TktPlayBackState::pbsPlaying);
    }
    TktSlide* Slide() { return Slides[1]; }
    std::string Log() {
        std::string text;
        for (const std::string& line : Media->Log)
            text += (text.empty() ? "" : ", ") + line;
        Media->Log.clear();
        return text;
    }
};

// A renderer port that counts the animation steps it is told and keeps its output lock.
class TLockOutputRenderer : public TNullRenderer {
public:
    void StartAnimation() override { ++Starts; }
    void StopAnimation() override { ++Stops; }
    int32_t AnimationCount() const noexcept override { return Starts - Stops; }
    void SetLockOutput(bool Value) override { LockOutput = Value; }
    bool LockOutput = true;
    std::atomic<int32_t> Starts{0}, Stops{0};
};
