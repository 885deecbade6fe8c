/*
 * Runs the library's side of the channel to the agent program. Start makes two shared blocks and
 * four events, hands their descriptors and this process's handle to the agent, and waits until the
 * agent reports ready. A request is written into block 2 and posted with event 3; it counts as
 * taken once the ready state (event 4) returns. Replies arrive in block 1 under event 1 and are
 * released with event 2. ReceiveReply copies each message out before freeing block 1, so the
 * owner's handler can use the same channel while the agent writes its next message. The agent path
 * and wait times are process-wide and may be changed from any thread.
 */
#include "OnlineServices/Sendrix/SFtpIpc.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include "OnlineServices/Sendrix/SFtpAgentMessages.h"
#include "utility/AbstractLog.h"
#include "utility/ErrorReport.h"
#include "utility/Posix/EventHandle.h"
#include "utility/Posix/Handle.h"
#include "utility/Posix/Modules.h"
#include "utility/Posix/ProcessHandle.h"
#include "utility/Posix/ProcessStart.h"
#include "utility/Posix/SystemError.h"
#include "utility/TextCodec.h"

namespace {

const char kSourceFile[] = ".\\SFtpIpc";
const wchar_t kLogSource[] = L".\\SFtpIpc";
const wchar_t kOnline[] = L"ONLINE";
const wchar_t kGeneral[] = L"GENERAL";

// These defaults apply until SetWaitTimes sets other values, and again whenever it is given 0.
constexpr DWORD kDefaultReadyMs = 10000;
constexpr DWORD kDefaultReplyMs = 60000;
// How long the destructor waits for the ended agent to be reaped.
constexpr DWORD kReapMs = 5000;

// Every channel shares these values and reads them at each wait, so a change reaches the next wait
// of a channel that is already running.
std::atomic<DWORD> g_readyMs{kDefaultReadyMs};
std::atomic<DWORD> g_replyMs{kDefaultReplyMs};
std::mutex g_agentPathMutex;
std::string g_agentPath;

// Returns a copy taken under the lock, so a concurrent SetAgentPath cannot change the string while
// Start builds the path from it.
std::string AgentPath() {
    std::lock_guard<std::mutex> lock(g_agentPathMutex);
    return g_agentPath;
}

SFtpBlock* Block(const CSharedMemoryBlock& block) { return static_cast<SFtpBlock*>(block.Data()); }

} // namespace

void CSFtpIpc::SetAgentPath(const std::string& path) {
    std::lock_guard<std::mutex> lock(g_agentPathMutex);
    g_agentPath = path;
}

void CSFtpIpc::SetWaitTimes(DWORD readyMilliseconds, DWORD replyMilliseconds) {
    // Zero restores the default, so SetWaitTimes(0, 500) gives a 10000 ms ready wait and a 500 ms
    // reply wait.
    g_readyMs.store(readyMilliseconds ? readyMilliseconds : kDefaultReadyMs);
    g_replyMs.store(replyMilliseconds ? replyMilliseconds : kDefaultReplyMs);
}

// The buffer is one byte larger than the data area, so a message of the full kSFtpDataSize bytes
// still gets its terminating zero in ReceiveReply.
CSFtpIpc::CSFtpIpc(CSFtpAgentMessages* owner) : m_owner(owner), m_log(nullptr), m_message(kSFtpDataSize + 1) {
    ReportAssertion(owner != nullptr, kSourceFile, __LINE__);
    // Without an owner the log stays null, and Start then refuses to run.
    if (owner) m_log = owner->GetLog();
}

CSFtpIpc::~CSFtpIpc() {
    ReportAssertion(m_block1.Close(), kSourceFile, __LINE__);
    ReportAssertion(m_block2.Close(), kSourceFile, __LINE__);
    // Handles that were never made are still null and are skipped; each one is cleared after it is
    // closed.
    for (HANDLE* handle : {&m_event1, &m_event2, &m_event3, &m_event4, &m_self}) {
        if (*handle) ReportAssertion(CloseHandle(*handle), kSourceFile, __LINE__);
        *handle = nullptr;
    }
    if (m_agent) {
        // The wait below is bounded by kReapMs, so an agent that does not end cannot hold up
        // destruction for longer than that.
        TerminateProcess(m_agent, 0);
        // Reaped here, so no agent outlives its channel as a zombie.
        WaitForSingleObject(m_agent, kReapMs);
        DWORD exitCode;
        GetExitCodeProcess(m_agent, &exitCode);
        CloseHandle(m_agent);
        m_agent = nullptr;
    }
    m_owner = nullptr;
    m_log = nullptr;
}

void CSFtpIpc::LogEvent(int code, int line) {
    if (m_log) m_log->LogEvent(code, kOnline, kLogSource, line);
}

void CSFtpIpc::LogSystemError(int line) {
    if (m_log) m_log->LogEventFormat(kLogSource, line, kGeneral, -24, (int)GetLastError());
}

// A failure part-way leaves the objects made so far open; the destructor closes them.
bool CSFtpIpc::MakeObjects() {
    // The events' descriptors only ring; their states start in the blocks'
    // memory: all clear but event 2 (block 1 is free).
    if (!m_block1.Create(kSFtpMemorySize)) return false;
    // The events are manual-reset and start unsignalled; WaitFor resets a descriptor itself once
    // it has rung.
    if (!(m_event1 = CreateEventHandle(TRUE, FALSE))) return false;
    if (!(m_event2 = CreateEventHandle(TRUE, FALSE))) return false;
    if (!m_block2.Create(kSFtpMemorySize)) return false;
    if (!(m_event3 = CreateEventHandle(TRUE, FALSE))) return false;
    if (!(m_event4 = CreateEventHandle(TRUE, FALSE))) return false;
    SFtpBlockEvents* events1 = SFtpEventsOf(m_block1.Data());
    SFtpBlockEvents* events2 = SFtpEventsOf(m_block2.Data());
    // States 1 and 2 are block 1's filled and free flags, and states 3 and 4 are block 2's, so the
    // agent being ready is block 2 being free again.
    m_state1.Bind(&events1->filled);
    m_state2.Bind(&events1->free);
    m_state3.Bind(&events2->filled);
    m_state4.Bind(&events2->free);
    events1->free.set.store(1);
    return true;
}

int CSFtpIpc::Start() {
    ReportAssertion(m_log != nullptr && m_owner != nullptr, kSourceFile, __LINE__);
    // A second Start on a channel whose agent already runs returns 0 and leaves that agent alone.
    if (!m_log || !m_owner || m_agent) return 0;
    if (!MakeObjects()) {
        LogSystemError(__LINE__);
        return 0;
    }
    if (!(m_self = OpenCurrentProcessHandle())) {
        LogSystemError(__LINE__);
        return 0;
    }

    // A path set through SetAgentPath takes precedence over the program folder.
    std::string path = AgentPath();
    if (path.empty()) {
        CBasicString folder = GetProgramFolder();
        if (folder.IsEmpty()) {
            LogEvent(-25, __LINE__);
            return 0;
        }
        path = WideToUtf8(folder.GetString(), folder.GetLength()) + LinuxModuleFileName("SFtp.exe");
    }

    std::vector<int> descriptors = {m_block1.Descriptor(),        GetHandleDescriptor(m_event1),
                                    GetHandleDescriptor(m_event2), m_block2.Descriptor(),
                                    GetHandleDescriptor(m_event3), GetHandleDescriptor(m_event4),
                                    GetHandleDescriptor(m_self)};
    // After the program name, the arguments give the descriptor numbers in the same order as the
    // list above.
    std::vector<std::string> arguments = {LinuxModuleFileName("SFtp.exe")};
    for (int fd : descriptors) arguments.push_back(std::to_string(fd));
    if (!(m_agent = StartProcess(path, arguments, "", descriptors))) {
        LogSystemError(__LINE__);
        return 0;
    }
    // Unlike WaitReady, any failure here, including the agent's end, is logged as -19.
    if (WaitFor(m_state4, m_event4, g_readyMs.load()) == WAIT_OBJECT_0) return 1;
    LogEvent(-19, __LINE__);
    return 0;
}

DWORD CSFtpIpc::WaitFor(CSFtpChannelEvent& state, HANDLE event, DWORD milliseconds) {
    return state.Wait(milliseconds, [this, event](DWORD left) {
        // The agent's process is the second object, so an agent that dies wakes the wait with
        // WAIT_OBJECT_0 + 1 instead of letting the time run out.
        HANDLE objects[2] = {event, m_agent};
        DWORD result = WaitForMultipleObjects(2, objects, FALSE, left);
        // The descriptor is reset so the next wait sleeps again; BeginRequest and ReceiveReply
        // reset the shared state after their own waits.
        if (result == WAIT_OBJECT_0) ResetEvent(event);
        return result;
    });
}

bool CSFtpIpc::Signal(CSFtpChannelEvent& state, HANDLE event) {
    return state.Set([event] { return SetEvent(event) != 0; });
}

bool CSFtpIpc::WaitReady(int line) {
    DWORD result = WaitFor(m_state4, m_event4, g_readyMs.load());
    if (result == WAIT_OBJECT_0) return true;
    LogEvent(result == WAIT_OBJECT_0 + 1 ? -18 : -19, line);
    return false;
}

unsigned char* CSFtpIpc::BeginRequest() {
    ReportAssertion(m_agent != nullptr, kSourceFile, __LINE__);
    if (!m_agent) return nullptr;
    // The agent's readiness mostly came with its last reply.
    if (!m_state4.Take()) {
        if (!WaitReady(__LINE__)) return nullptr;
        // The state is cleared after the wait, so this readiness is used up by this one request.
        m_state4.Reset();
    }
    return Block(m_block2)->data;
}

int CSFtpIpc::EndRequest(DWORD code, DWORD length) {
    bool usable = m_agent != nullptr && code != 0 && length <= kSFtpDataSize;
    ReportAssertion(usable, kSourceFile, __LINE__);
    if (!usable) return 0;
    SFtpBlock* block = Block(m_block2);
    // Code and length are written before event 3 is set, so both are in place when the request is
    // signalled.
    block->code = code;
    block->length = length;
    if (!Signal(m_state3, m_event3)) return 0;
    return WaitReady(__LINE__) ? 1 : 0;
}

int CSFtpIpc::SendRequest(DWORD code, DWORD length, const void* data) {
    bool usable = m_agent != nullptr && code != 0 && length <= kSFtpDataSize && (length == 0 || data != nullptr);
    ReportAssertion(usable, kSourceFile, __LINE__);
    if (!usable) return 0;
    unsigned char* area = BeginRequest();
    if (!area) return 0;
    if (length) memcpy(area, data, length);
    return EndRequest(code, length);
}

int CSFtpIpc::SendString(DWORD code, const char* text) {
    if (!text) return SendRequest(code, 0, nullptr);
    // The length counts the zero byte, so the text abc goes as 4 bytes, and any text longer than
    // kSFtpDataSize - 1 characters is refused.
    return SendRequest(code, (DWORD)strlen(text) + 1, text);
}

int CSFtpIpc::ReceiveReply(DWORD expected, DWORD* length, void* buffer) {
    bool usable = m_agent != nullptr && length != nullptr;
    ReportAssertion(usable, kSourceFile, __LINE__);
    if (!usable) return 0;
    // The caller's buffer size is kept here because *length is overwritten with each message's
    // length.
    const DWORD capacity = *length;
    for (;;) {
        // The agent writes block 1 again only once event 2 says that it was
        // copied.
        if (!m_state1.Take()) {
            // Each message starts the full reply wait again, so only g_replyMs of silence ends the
            // exchange.
            DWORD result = WaitFor(m_state1, m_event1, g_replyMs.load());
            if (result != WAIT_OBJECT_0) {
                LogEvent(result == WAIT_OBJECT_0 + 1 ? -18 : result == WAIT_TIMEOUT ? -19 : -17, __LINE__);
                return 0;
            }
            m_state1.Reset();
        }
        const SFtpBlock* block = Block(m_block1);
        DWORD code = block->code;
        DWORD n = block->length;
        *length = n;
        // An oversized length is refused before any copy, and block 1 is then not freed.
        if (n > kSFtpDataSize) return 0;
        if (code == expected) {
            // The reply goes straight into the caller's buffer; it is none
            // of the agent's own requests, which the handler serves.
            if (buffer) {
                // A 300-byte reply into a 256-byte buffer copies 256 bytes and sets *length to
                // 256; the rest is dropped.
                DWORD count = n < capacity ? n : capacity;
                memcpy(buffer, block->data, count);
                *length = count;
            }
            // Block 1 is freed only after the copy, because the agent may overwrite it once it is
            // free.
            return Signal(m_state2, m_event2) ? 1 : 0;
        }
        memcpy(m_message.data(), block->data, n);
        m_message[n] = 0;
        // The block is freed before the handler runs, since the message is already copied and the
        // handler is given this channel to use.
        if (!Signal(m_state2, m_event2)) return 0;
        // A handler failure ends the wait with 0; otherwise the loop waits for the next message in
        // block 1.
        if (!m_owner->Handle(*this, code, n, m_message.data())) return 0;
    }
}
