#pragma once
// IaeSpeller: the live spell checker as the input manager uses it. A parser walks one editor's
// text and hands out the words it suspects, each with its 1-based position.
#include <cstdint>
#include <memory>
#include <string>

class TaeInputManager;

class IaeSpellerParser {
public:
    virtual ~IaeSpellerParser() = default;
};
using PaeSpellerParser = std::shared_ptr<IaeSpellerParser>;

class IaeSpeller {
public:
    virtual ~IaeSpeller() = default;
    virtual bool WantLiveSpelling() const = 0;
    virtual PaeSpellerParser ParsingEngine_New(TaeInputManager& InputManager) = 0;
    virtual void ParsingEngine_InitializeForLiveSpelling(const PaeSpellerParser& Parser) = 0;
    // The next suspect word and its position; empty when there is none.
    virtual std::u16string ParsingEngine_NextSuspectWord(const PaeSpellerParser& Parser,
                                                         int32_t& Position) = 0;
};
using PaeSpeller = std::shared_ptr<IaeSpeller>;
