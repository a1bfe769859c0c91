#pragma once
// A voice manager with a scripted stand-in for the product: it logs the voice operations the
// manager asks for and answers IsVoiceFinished from flags the script sets.

#include "engine/processor/IMtsClient.h"
#include "engine/voices/IUniformUnisonVoiceManager.h"

#include <gtest/gtest.h>

#include <array>
#include <sstream>
#include <string>

namespace VoiceTesting {

using Orvessa::engine::INoteInputHook;
using Orvessa::engine::IUniformUnisonVoiceManager;
using Orvessa::engine::NoteInfo;

// Settings default to the product's: allocation mode 0, hard steal and mono legato on.
struct Setup
{
    int32_t alloc = 0;
    int32_t hard = 1;
    int32_t legato = 1;
    int32_t priority = 2;
    int32_t mono = 0;
    uint32_t unison = 1;
    uint32_t voices = 8;
    bool ignoreOff = false;
    bool omni = true;
    int32_t sameLimit = -1; // below 0: off
    bool uniform = false;
};

class ScriptedVoiceManager : public IUniformUnisonVoiceManager
{
public:
    explicit ScriptedVoiceManager(const Setup& setup = {})
    {
        SetAllocationMode(setup.alloc);
        SetHardSteal(setup.hard);
        SetMonoLegato(setup.legato);
        SetNotePriority(setup.priority);
        SetMonoMode(setup.mono);
        SetUnisonCount(setup.unison);
        SetVoiceCount(setup.voices);
        SetIgnoreNoteOff(setup.ignoreOff);
        SetOmniNoteOff(setup.omni);
        if (setup.sameLimit >= 0)
            SetSameNoteLimit(static_cast<uint32_t>(setup.sameLimit), true);
        SetUnisonEnabled(setup.uniform);
    }

    void OnVoiceStart(uint32_t voice, const NoteInfo& note, bool retrigger) override
    {
        finished[voice] = false;
        if (logging)
            Log("S" + std::to_string(voice) + ":" + std::to_string(note.note) + (retrigger ? "~" : ""));
    }
    bool IsVoiceFinished(uint32_t voice) override { return finished[voice]; }
    // Logging stays off the heap unless it is on.
    void OnVoiceRelease(uint32_t voice) override { Log('R', voice); }
    void OnVoiceKill(uint32_t voice) override { Log('K', voice); }
    void OnVoiceFinished(uint32_t voice) override { Log('F', voice); }
    INoteInputHook* GetNoteInputHook() override { return hook; }
    Orvessa::Processor::IMtsClient* GetTuningClient() override { return tuning; }
    void NoteOn(const NoteInfo& note) override
    {
        ++noteOns;
        IUniformUnisonVoiceManager::NoteOn(note);
    }
    void NoteOff(const NoteInfo& note) override
    {
        ++noteOffs;
        IUniformUnisonVoiceManager::NoteOff(note);
    }
    uint32_t GetUnchargedVoiceCount() override { return 0; }

    // Tokens: +60 / -60 note-on / note-off (+60@2 on channel 2); fade: killed voices finish;
    // die: released and killed voices finish; blk: end of block and start of the next;
    // vcN: polyphony N; killN: KillVoices(N); shedN: ShedVoices(N); uN: unison count N; uni0 / uni1: uniform unison;
    // rotN: rotation N; lastN: last voice N. Returns the calls made by the last token.
    std::string Run(const std::string& script)
    {
        std::istringstream tokens(script);
        std::string token;
        while (tokens >> token)
        {
            log.clear();
            Step(token);
        }
        return log;
    }

    // One cell per voice: "." free, else the note, "r" released, "k" killed, ">n" waiting note n.
    std::string Voices() const
    {
        std::string text;
        for (uint32_t v = 0; v < kVoiceCount; ++v)
        {
            const VoiceInfo& info = GetVoice(v);
            std::string cell = ".";
            if (info.active != 0)
                cell = std::to_string(info.noteInfo.note) + (info.released != 0 ? "r" : "") + (info.killed != 0 ? "k" : "");
            if (GetPendingNote(v).waiting != 0)
                cell += ">" + std::to_string(GetPendingNote(v).note.note);
            text += (v == 0 ? "" : " ") + cell;
        }
        return text;
    }

    std::string Counted() const
    {
        std::string text;
        for (uint32_t v : GetCountedVoices())
            text += (text.empty() ? "" : " ") + std::to_string(v);
        return text;
    }

    std::array<bool, kVoiceCount> finished {};
    INoteInputHook* hook = nullptr;
    Orvessa::Processor::IMtsClient* tuning = nullptr;
    // Calls that reached the manager's note-on and note-off.
    int noteOns = 0;
    int noteOffs = 0;
    bool logging = true;
    std::string log;

private:
    void Log(const std::string& call) { log += (log.empty() ? "" : " ") + call; }
    void Log(char kind, uint32_t voice)
    {
        if (logging)
            Log(kind + std::to_string(voice));
    }

    static bool Starts(const std::string& token, const char* prefix, int& value)
    {
        const std::string p(prefix);
        if (token.compare(0, p.size(), p) != 0 || token.size() == p.size())
            return false;
        value = std::stoi(token.substr(p.size()));
        return true;
    }

    void Step(const std::string& token)
    {
        int value = 0;
        if (token[0] == '+' || token[0] == '-')
        {
            const size_t at = token.find('@');
            const int note = std::stoi(token.substr(1, at == std::string::npos ? std::string::npos : at - 1));
            const int channel = at == std::string::npos ? 0 : std::stoi(token.substr(at + 1));
            const uint8_t status = static_cast<uint8_t>((token[0] == '+' ? 0x90 : 0x80) | channel);
            HandleNoteEvent(status, static_cast<uint8_t>(note), token[0] == '+' ? 100 : 64);
        }
        else if (token == "fade" || token == "die")
        {
            for (uint32_t v = 0; v < kVoiceCount; ++v)
            {
                const VoiceInfo& info = GetVoice(v);
                if (info.killed != 0 || (token == "die" && info.released != 0))
                    finished[v] = true;
            }
        }
        else if (token == "blk")
        {
            UpdateVoices();
            BeginBlock();
        }
        else if (Starts(token, "vc", value))
            SetVoiceCount(static_cast<uint32_t>(value));
        else if (Starts(token, "kill", value))
            KillVoices(value);
        else if (Starts(token, "shed", value))
            ShedVoices(value);
        else if (Starts(token, "uni", value))
            SetUnisonEnabled(value != 0);
        else if (Starts(token, "u", value))
            SetUnisonCount(static_cast<uint32_t>(value));
        else if (Starts(token, "rot", value))
            SetRotation(value);
        else if (Starts(token, "last", value))
            SetLastVoice(value);
        else
            ADD_FAILURE() << "unknown script token " << token;
    }
};

} // namespace VoiceTesting
