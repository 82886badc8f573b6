#pragma once
// IaeSpeller: the live spell checker as the editors use it. A parser walks one editor's text and
// hands out the words it suspects, each with its 1-based position.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TaeInputManager;

class IaeSpellerParser {
public:
    virtual ~IaeSpellerParser() = default;
};
using PaeSpellerParser = std::shared_ptr<IaeSpellerParser>;

class IaeSpeller {
public:
    virtual ~IaeSpeller() = default;
    // ParentForm: the host's window, opaque here. True when changed settings were saved.
    virtual bool ShowConfigDialog(void* ParentForm) = 0;
    virtual bool WantLiveSpelling() const = 0;
    virtual PaeSpellerParser ParsingEngine_New(TaeInputManager& InputManager) = 0;
    virtual void ParsingEngine_InitializeForLiveSpelling(const PaeSpellerParser& Parser) = 0;
    // The next suspect word and its position; empty when there is none.
    virtual std::u16string ParsingEngine_NextSuspectWord(const PaeSpellerParser& Parser,
                                                         int32_t& Position) = 0;
    // The walk resumes after NewPosition (1-based).
    virtual void ParsingEngine_SetPosition(const PaeSpellerParser& Parser, int32_t NewPosition) = 0;
    virtual void CheckParserDlg(const PaeSpellerParser& Parser) = 0;
    // A check is running.
    virtual bool Checking() const = 0;
    virtual bool CanAddWord() const = 0;
    virtual void AddWord(const std::u16string& NewWord) = 0;
    virtual bool IsAddedWord(const std::u16string& Text) const = 0;
    virtual void RemoveAddedWord(const std::u16string& Text) = 0;
    virtual void Suggest(const std::u16string& Text, std::vector<std::u16string>& Suggestions) = 0;
};
using PaeSpeller = std::shared_ptr<IaeSpeller>;
