#include "upload/K4Queue.h"

#include "framework/QTXExceptions.h"
#include "framework/QTXLogging.h"
#include "framework/QTXXmlUtils.h"
#include "model/K4ClientConfiguration.h"
#include "platform/Clock.h"
#include "platform/Exceptions.h"
#include "platform/FileContent.h"
#include "platform/Paths.h"
#include "upload/ServiceToken.h"

#include <cstring>
#include <sstream>
#include <vector>

namespace k4 {

namespace {

// Everything pugixml can keep is kept (declaration, comments, processing
// instructions, white space, line ends), so that a save changes only what the
// dashboard changed.
constexpr unsigned ParseOptions = (pugi::parse_full | pugi::parse_ws_pcdata) & ~pugi::parse_eol;
constexpr unsigned SaveOptions = pugi::format_raw | pugi::format_no_declaration;

constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

// A job's attributes looked up in the order they are usually written: each
// search starts after the attribute found before and wraps round, so that
// reading fifty thousand jobs of twenty attributes costs about one comparison
// per attribute, not a search from the first. Any order reads the same
// values; of a name written twice (which XML forbids) either may be read.
class AttributeCursor {
public:
    explicit AttributeCursor(pugi::xml_node element) : element_(element), next_(element.first_attribute()) {}

    pugi::xml_attribute Find(const char* name)
    {
        for (pugi::xml_attribute a = next_; a; a = a.next_attribute())
            if (std::strcmp(a.name(), name) == 0)
                return Found(a);
        for (pugi::xml_attribute a = element_.first_attribute(); a != next_; a = a.next_attribute())
            if (std::strcmp(a.name(), name) == 0)
                return Found(a);
        return {};
    }
    std::string Text(const char* name) { return Find(name).value(); }

private:
    pugi::xml_attribute Found(pugi::xml_attribute a)
    {
        next_ = a.next_attribute();
        return a;
    }
    pugi::xml_node element_;
    pugi::xml_attribute next_;
};

// Parses the text where it lies, so that a large index is not copied once
// more: the text must live as long as the document. An index that does not
// parse is said so, never taken for an empty queue.
void ParseIndex(pugi::xml_document& document, std::string& text, const std::string& what)
{
    try {
        ParseXmlInPlace(document, text, ParseOptions, NoDepthLimit);
    } catch (const EXmlParseError& e) {
        const std::string message = "The " + what + " cannot be read: " + e.Message();
        Log(message, LogLevel::Error);
        throw EXmlParseError(message);
    }
}

std::string IndexText(const pugi::xml_document& document, bool byteOrderMark)
{
    std::ostringstream out;
    document.save(out, "", SaveOptions | (byteOrderMark ? pugi::format_write_bom : 0u), pugi::encoding_utf8);
    return out.str();
}

// The token is needed only to upload, which reads it again and refuses a file
// that cannot be used; the Configuration page says why. A listing goes on
// without it: then the jobs carry none.
std::string TokenForJobs()
{
    try {
        return ReadServiceToken();
    } catch (const Exception&) {
        return {};
    }
}

} // namespace

struct TK4Queue::JobReading {
    FormatSettings Formats = UserFormatSettings();
    std::string Token = TokenForJobs();
};

TK4Queue::TK4Queue() : TK4Queue(true) {}

TK4Queue::TK4Queue(bool snapshotMode) : snapshotMode_(snapshotMode)
{
    UseXPath(Document);
}

void TK4Queue::OpenLibrary()
{
    if (Library)
        return;
    Library = CoQTMLib::Create();
    Library->Initialise(0);
}

void TK4Queue::GetAllJobs(TOwnerList<TK4ClientJob>& list)
{
    SelectJobs(list, "");
}

void TK4Queue::SelectJobs(TOwnerList<TK4ClientJob>& list, std::string_view filter)
{
    const auto lock = TakeIndexLock();
    LoadIndex();
    const std::string query = "//job" + std::string(filter);
    const pugi::xpath_node_set nodes = SelectNodes(Document, query.c_str());
    if (nodes.empty())
        return;
    const JobReading reading;
    for (const pugi::xpath_node& node : nodes)
        list.Add(JobFromElement(node.node(), reading));
}

void TK4Queue::VisitAllJobs(const std::function<void(int count)>& count,
                            const std::function<void(TK4ClientJob& job)>& visit)
{
    const auto lock = TakeIndexLock();
    LoadIndex();
    // The elements "//job" selects, found without building a node set.
    std::vector<pugi::xml_node> elements;
    for (pugi::xml_node node = Document.first_child(); node;) {
        if (node.type() == pugi::node_element && std::strcmp(node.name(), "job") == 0)
            elements.push_back(node);
        if (node.first_child()) {
            node = node.first_child();
            continue;
        }
        while (node && !node.next_sibling())
            node = node.parent();
        if (node)
            node = node.next_sibling();
    }
    if (elements.empty())
        return count(0);
    const JobReading reading;
    count(static_cast<int>(elements.size()));
    TK4ClientJob job;
    for (const pugi::xml_node element : elements) {
        ReadJob(element, reading, job);
        visit(job);
    }
}

std::unique_ptr<TK4ClientJob> TK4Queue::GetJob(std::string_view fileId)
{
    const auto lock = TakeIndexLock();
    LoadIndex();
    const pugi::xml_node element = FindJobElement(fileId);
    return JobFromElement(element, JobReading());
}

void TK4Queue::MarkCompleted(std::string_view fileId)
{
    const auto lock = TakeIndexLock();
    LoadIndex();
    const pugi::xml_node element = FindJobElement(fileId);
    WriteAttribute(element, "completed", DateTimeToStr(platform::Now()));
    SaveIndex();
}

std::unique_lock<std::mutex> TK4Queue::TakeIndexLock()
{
    if (snapshotMode_)
        return {};
    return std::unique_lock(IndexLock);
}

void TK4Queue::LoadIndex()
{
    Document.reset(); // before the text it points into goes
    if (snapshotMode_) {
        K4_ASSERT_MSG(Library, "The queue's library is not open");
        indexText_ = Library->ReadText("indexSnapshot.xml");
        if (indexText_.empty())
            indexText_ = EmptyQueueIndex;
        ParseIndex(Document, indexText_, "upload queue snapshot indexSnapshot.xml");
        return;
    }
    const std::string path = K4QueueIndexPath();
    if (!platform::FileExists(path))
        platform::WriteFileAtomically(path, EmptyQueueIndex);
    indexText_ = platform::ReadWholeFile(path);
    hasByteOrderMark_ = std::string_view(indexText_).starts_with(ByteOrderMark);
    ParseIndex(Document, indexText_, "upload queue index " + path);
}

// The live index is never opened for writing: the new one is written beside
// it, synced and renamed over it, so that a crash leaves the old or the new.
void TK4Queue::SaveIndex()
{
    if (snapshotMode_)
        throw Exception("Can't save indexSnapshot");
    platform::WriteFileAtomically(K4QueueIndexPath(), IndexText(Document, hasByteOrderMark_));
}

// The identifier is bound as an XPath variable, never pasted into the query.
pugi::xml_node TK4Queue::FindJobElement(std::string_view fileId)
{
    const pugi::xpath_node_set nodes = SelectNodes(Document, "//job[@fileId=$id]", {{"id", StripBraces(fileId)}});
    if (nodes.empty())
        throw Exception("Job not found");
    if (nodes.size() > 1)
        throw Exception("More than one job found");
    return nodes.first().node();
}

std::unique_ptr<TK4ClientJob> TK4Queue::JobFromElement(pugi::xml_node element, const JobReading& reading)
{
    auto job = std::make_unique<TK4ClientJob>();
    ReadJob(element, reading, *job);
    return job;
}

void TK4Queue::ReadJob(pugi::xml_node element, const JobReading& reading, TK4ClientJob& job)
{
    AttributeCursor attributes(element);
    auto date = [&](const char* name) { return TextToDateTime(attributes.Text(name), reading.Formats); };
    job.fileId = AddBraces(attributes.Text("fileId"));
    job.created = date("created");
    job.lastSuccess = date("lastSuccess");
    job.completed = date("completed");
    job.filePath = attributes.Text("filePath");
    job.fileName = attributes.Text("fileName");
    job.friendlyFileName = attributes.Text("friendlyFileName");
    job.startByte = IntAttributeValue(attributes.Find("startByte"));
    job.blockSize = IntAttributeValue(attributes.Find("blockSize"));
    job.project = attributes.Text("project");
    job.reportName = attributes.Text("reportName");
    job.targetKey = attributes.Text("targetKey");
    job.targetURL = attributes.Text("targetURL");
    job.token = reading.Token;
    job.practiceCode = attributes.Text("practiceCode");
    job.confirmBeforeUpload = TextToBool(attributes.Text("confirmBeforeUpload"));
    job.deleteFileOnCompletion = TextToBool(attributes.Text("deleteFileOnCompletion"));
    job.notes = attributes.Text("notes");
}

} // namespace k4
