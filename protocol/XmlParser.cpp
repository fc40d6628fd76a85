#include "protocol/XmlParser.h"
#include "base/AtomicFile.h"
#include "base/BoundedRead.h"

#include "protocol/Cp932Encoding.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlsave.h>

namespace
{
const char* const kLoadFailed = "XML Document FAILED to load";

const xmlChar* X(const std::string& s)
{
    return reinterpret_cast<const xmlChar*>(s.c_str());
}

std::string S(const xmlChar* p)
{
    return p ? std::string(reinterpret_cast<const char*>(p)) : std::string();
}

// Takes ownership of a string the library allocated.
std::string Take(xmlChar* p)
{
    std::string s = S(p);
    if (p)
        xmlFree(p);
    return s;
}

xmlNode* AsNode(xmlDoc* pDoc)
{
    // A document starts with the same fields as a node; the library treats
    // it as the parent of the top-level nodes the same way.
    return reinterpret_cast<xmlNode*>(pDoc);
}

bool IsDocumentNode(const xmlNode* p)
{
    return p && (p->type == XML_DOCUMENT_NODE || p->type == XML_HTML_DOCUMENT_NODE);
}

// The node's name as the files' readers have always seen it.
std::string NodeName(const xmlNode* p)
{
    switch (p->type)
    {
    case XML_ELEMENT_NODE:
        if (p->ns && p->ns->prefix)
            return S(p->ns->prefix) + ":" + S(p->name);
        return S(p->name);
    case XML_TEXT_NODE:
        return "#text";
    case XML_CDATA_SECTION_NODE:
        return "#cdata-section";
    case XML_COMMENT_NODE:
        return "#comment";
    case XML_DOCUMENT_NODE:
    case XML_HTML_DOCUMENT_NODE:
        return "#document";
    case XML_DOCUMENT_FRAG_NODE:
        return "#document-fragment";
    default:
        return S(p->name);
    }
}

// Children the cursor may walk into. Entity references and the document
// type are leaves: their library children belong to the declarations.
xmlNode* FirstChild(const xmlNode* p)
{
    if (!p)
        return nullptr;
    switch (p->type)
    {
    case XML_ELEMENT_NODE:
    case XML_DOCUMENT_NODE:
    case XML_HTML_DOCUMENT_NODE:
    case XML_DOCUMENT_FRAG_NODE:
        return p->children;
    default:
        return nullptr;
    }
}

// The library keeps blanks that it cannot prove ignorable (an element whose
// only content is blanks); drop those too, as the files have always been
// read, except where xml:space="preserve" asks to keep them.
bool IsBlank(const xmlNode* p)
{
    if (p->type != XML_TEXT_NODE || p->content == nullptr)
        return false;
    for (const xmlChar* c = p->content; *c; ++c)
        if (*c != ' ' && *c != '\t' && *c != '\r' && *c != '\n')
            return false;
    return true;
}

void DropBlankText(xmlNode* pParent)
{
    for (xmlNode* p = FirstChild(pParent); p;)
    {
        xmlNode* pNext = p->next;
        if (IsBlank(p) && xmlNodeGetSpacePreserve(p) != 1)
        {
            xmlUnlinkNode(p);
            xmlFreeNode(p);
        }
        else if (p->type == XML_ELEMENT_NODE)
            DropBlankText(p);
        p = pNext;
    }
}

void IgnoreError(void*, xmlErrorPtr) {}

// Keeps the library's parser and writer messages off the console for the
// span of one operation; failures are reported through our own results.
class QuietErrors
{
  public:
    QuietErrors() : m_old(xmlStructuredError), m_pOldContext(xmlStructuredErrorContext)
    {
        xmlSetStructuredErrorFunc(nullptr, IgnoreError);
    }
    ~QuietErrors() { xmlSetStructuredErrorFunc(m_pOldContext, m_old); }

  private:
    xmlStructuredErrorFunc m_old;
    void* m_pOldContext;
};

xmlParserInputPtr RefuseExternal(const char*, const char*, xmlParserCtxtPtr)
{
    return nullptr;
}

// No external entity, DTD or network resource is ever read while a document
// is parsed: the document comes from memory and every other load is refused.
class NoExternalLoads
{
  public:
    NoExternalLoads() : m_old(xmlGetExternalEntityLoader()) { xmlSetExternalEntityLoader(RefuseExternal); }
    ~NoExternalLoads() { xmlSetExternalEntityLoader(m_old); }

  private:
    xmlExternalEntityLoader m_old;
};

constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

// The widest element of the statistics files has two dozen attributes. The
// parser compares each attribute of an element with every one before it, so
// an element with hundreds of thousands of them would keep it busy for
// minutes; such a document is no file of ours.
constexpr std::size_t kMaxAttributesPerElement = 64;
// A statistics file has 71 elements. Each tag, comment or section becomes a
// node of its own, so a file of millions of tiny elements would take
// gigabytes and every search minutes; one with more than this is not ours.
constexpr std::size_t kMaxMarkupItems = 4096;

// A look at the document's markup before the parser sees it: no document
// type declaration (the statistics files carry none, and its entities are
// what a hostile file uses to make a small file expand without end), no
// element with more attributes and no more tags than any file of ours has.
// It reads code units of one or two bytes (UTF-8 and the other
// ASCII-compatible encodings, Shift-JIS included, or UTF-16 either way
// round); a document in an encoding of four-byte units or EBCDIC is
// refused, as no program writes ours so.
bool MarkupIsAcceptable(const std::string& b)
{
    auto byte = [&](std::size_t i) { return i < b.size() ? static_cast<unsigned char>(b[i]) : 0u; };
    const uint32_t nHead = byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
    if (nHead == 0x0000FEFFu || nHead == 0xFFFE0000u || nHead == 0x0000003Cu || nHead == 0x3C000000u ||
        nHead == 0x4C6FA794u)
        return false;
    std::size_t nStart = 0, nUnit = 1;
    bool bBigEndian = false;
    if (nHead >> 16 == 0xFFFEu || nHead >> 16 == 0xFEFFu)
        nStart = 2, nUnit = 2, bBigEndian = nHead >> 16 == 0xFEFFu;
    else if (nHead == 0x3C003F00u || nHead == 0x003C003Fu)
        nUnit = 2, bBigEndian = nHead == 0x003C003Fu;
    const std::size_t n = (b.size() - std::min(b.size(), nStart)) / nUnit;
    auto at = [&](std::size_t i) -> uint32_t
    {
        const std::size_t p = nStart + i * nUnit;
        if (nUnit == 1)
            return byte(p);
        return bBigEndian ? byte(p) << 8 | byte(p + 1) : byte(p + 1) << 8 | byte(p);
    };
    auto starts = [&](std::size_t i, const char* psz)
    {
        for (; *psz; ++psz, ++i)
            if (i >= n || at(i) != static_cast<unsigned char>(*psz))
                return false;
        return true;
    };
    // The position after the first occurrence of psz from i, or n.
    auto after = [&](std::size_t i, const char* psz)
    {
        const std::size_t nLen = std::strlen(psz);
        for (; i < n; ++i)
            if (starts(i, psz))
                return i + nLen;
        return n;
    };
    std::size_t nItems = 0;
    for (std::size_t i = 0; i < n;)
    {
        if (at(i) != '<')
        {
            ++i;
            continue;
        }
        if (++nItems > kMaxMarkupItems)
            return false;
        if (starts(i, "<!--"))
            i = after(i + 4, "-->");
        else if (starts(i, "<![CDATA["))
            i = after(i + 9, "]]>");
        else if (starts(i, "<!"))
            return false; // a document type or other declaration
        else if (starts(i, "<?"))
            i = after(i + 2, "?>");
        else
        {
            // A tag: its attributes are its equals signs outside quoted values.
            std::size_t nAttributes = 0;
            uint32_t quote = 0;
            for (++i; i < n; ++i)
            {
                const uint32_t c = at(i);
                if (quote != 0)
                    quote = c == quote ? 0 : quote;
                else if (c == '"' || c == '\'')
                    quote = c;
                else if (c == '>')
                    break;
                else if (c == '=' && ++nAttributes > kMaxAttributesPerElement)
                    return false;
            }
        }
    }
    return true;
}

// pnErrorLine, when given, receives the line at which the parser gave up (0
// when the text was refused before parsing).
xmlDoc* ParseMemory(const std::string& strBytes, int nExtraOptions, int* pnErrorLine = nullptr)
{
    if (pnErrorLine)
        *pnErrorLine = 0;
    if (strBytes.size() > static_cast<std::size_t>(INT_MAX) || !MarkupIsAcceptable(strBytes))
        return nullptr;
    QuietErrors quiet;
    NoExternalLoads noExternal;
    xmlResetLastError();
    xmlDoc* pDoc = xmlReadMemory(strBytes.data(), static_cast<int>(strBytes.size()), nullptr, nullptr,
                                 kParseOptions | nExtraOptions);
    if (!pDoc && pnErrorLine)
        if (const xmlError* pError = xmlGetLastError())
            *pnErrorLine = pError->line;
    if (pDoc && (pDoc->intSubset || pDoc->extSubset))
    {
        xmlFreeDoc(pDoc);
        return nullptr;
    }
    return pDoc;
}

bool IsBlankByte(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Whether the text starts with an XML declaration (after a byte-order mark),
// in UTF-8 or an ASCII-compatible encoding, or in UTF-16 either way round.
bool HasDeclaration(const std::string& b)
{
    auto at = [&](std::size_t i) { return i < b.size() ? b[i] : '\0'; };
    std::size_t p = 0;
    if (b.compare(0, 3, "\xEF\xBB\xBF") == 0)
        p = 3;
    const char* const decl = "<?xml";
    bool bNarrow = true;
    for (int i = 0; i < 5; ++i)
        bNarrow = bNarrow && at(p + i) == decl[i];
    if (bNarrow)
        return IsBlankByte(at(p + 5));
    // UTF-16: with or without a byte-order mark, little or big endian.
    for (std::size_t start : {std::size_t(0), std::size_t(2)})
        for (int nHigh : {0, 1})
        {
            bool bWide = true;
            for (int i = 0; i < 6 && bWide; ++i)
            {
                const char c = i < 5 ? decl[i] : ' ';
                const char lo = at(start + 2 * i + nHigh);
                const char hi = at(start + 2 * i + 1 - nHigh);
                bWide = hi == '\0' && (i < 5 ? lo == c : IsBlankByte(lo));
            }
            if (bWide)
                return true;
        }
    return false;
}

// The data of the declaration as a processing instruction "xml".
std::string DeclarationData(const xmlDoc* pDoc)
{
    std::string d = "version=\"" + (pDoc->version ? S(pDoc->version) : std::string("1.0")) + "\"";
    if (pDoc->encoding)
        d += " encoding=\"" + S(pDoc->encoding) + "\"";
    if (pDoc->standalone == 1)
        d += " standalone=\"yes\"";
    else if (pDoc->standalone == 0)
        d += " standalone=\"no\"";
    return d;
}

// The value of pseudo-attribute name in PI data d: the text between the
// first double quote at or after the name and the next one.
enum class PseudoResult
{
    Found,
    Missing,
    BadStructure
};

PseudoResult PseudoAttribute(const std::string& d, const std::string& name, std::string& value)
{
    const std::size_t pos = d.find(name);
    if (pos == std::string::npos)
        return PseudoResult::Missing;
    const std::size_t q1 = d.find('"', pos);
    if (q1 == std::string::npos)
        return PseudoResult::BadStructure;
    const std::size_t q2 = d.find('"', q1 + 1);
    if (q2 == std::string::npos)
        return PseudoResult::BadStructure;
    value = d.substr(q1 + 1, q2 - q1 - 1);
    return PseudoResult::Found;
}

int AppendToString(void* pContext, const char* pBuffer, int nLength)
{
    static_cast<std::string*>(pContext)->append(pBuffer, static_cast<std::size_t>(nLength));
    return nLength;
}

} // namespace

XML_PARSER::XML_PARSER() : m_strLastError("Success")
{
    RegisterCp932Encoding();
}

XML_PARSER::~XML_PARSER()
{
    _free_document();
}

XML_PARSER::NodeKind XML_PARSER::_node_kind(const xmlNode* pNode)
{
    if (!pNode)
        return NodeKind::None;
    switch (pNode->type)
    {
    case XML_TEXT_NODE:
        return NodeKind::Text;
    case XML_CDATA_SECTION_NODE:
        return NodeKind::CData;
    case XML_PI_NODE:
        return NodeKind::ProcessingInstruction;
    default:
        return NodeKind::Element;
    }
}

void XML_PARSER::_read_node_info(xmlNode* pNode)
{
    switch (_node_kind(pNode))
    {
    case NodeKind::Element:
        m_strCurrentName = NodeName(pNode);
        m_strCurrentTag = "<" + m_strCurrentName + ">";
        m_strTextValue.clear();
        m_astrAttrNames.clear();
        m_astrAttrValues.clear();
        m_pAttrPending = pNode->type == XML_ELEMENT_NODE ? pNode : nullptr;
        break;
    case NodeKind::Text:
    case NodeKind::CData:
    {
        const bool bText = _node_kind(pNode) == NodeKind::Text;
        m_strCurrentTag = bText ? "<#TEXT#>" : "<#CDATA#>";
        m_strCurrentName = bText ? "#TEXT#" : "#CDATA#";
        m_strTextValue = S(pNode->content);
        m_astrAttrNames.clear();
        m_astrAttrValues.clear();
        m_pAttrPending = nullptr;
        break;
    }
    case NodeKind::ProcessingInstruction:
    case NodeKind::None:
        break;
    }
}

void XML_PARSER::_read_attributes()
{
    xmlNode* pNode = m_pAttrPending;
    if (!pNode)
        return;
    m_pAttrPending = nullptr;
    for (xmlNs* ns = pNode->nsDef; ns; ns = ns->next)
    {
        m_astrAttrNames.push_back(ns->prefix ? "xmlns:" + S(ns->prefix) : std::string("xmlns"));
        m_astrAttrValues.push_back(S(ns->href));
    }
    for (xmlAttr* a = pNode->properties; a; a = a->next)
    {
        std::string strName = S(a->name);
        if (a->ns && a->ns->prefix)
            strName = S(a->ns->prefix) + ":" + strName;
        m_astrAttrNames.push_back(std::move(strName));
        // A plain value is one text child; anything else (entity references) is joined.
        if (a->children && !a->children->next && a->children->type == XML_TEXT_NODE)
            m_astrAttrValues.push_back(S(a->children->content));
        else
            m_astrAttrValues.push_back(Take(xmlNodeListGetString(pNode->doc, a->children, 1)));
    }
}

void XML_PARSER::_path_push(const std::string& strTag)
{
    m_strAncestorPath += strTag;
}

void XML_PARSER::_path_pop()
{
    const std::size_t pos = m_strAncestorPath.rfind('<');
    if (pos == std::string::npos)
        m_strAncestorPath.clear();
    else
        m_strAncestorPath.erase(pos);
}

void XML_PARSER::_become_current(xmlNode* pNode)
{
    m_pCurrent = pNode;
    _read_node_info(pNode);
    m_nCurrentAttribute = -1;
}

void XML_PARSER::_free_document()
{
    if (m_pDocument)
        xmlFreeDoc(m_pDocument);
    m_pDocument = nullptr;
    m_pRoot = nullptr;
    m_pCurrent = nullptr;
    m_pAttrPending = nullptr;
}

bool XML_PARSER::Is_Path_Ending_With(const std::string& strTags) const
{
    const std::size_t pos = m_strAncestorPath.find(strTags);
    return pos != std::string::npos && pos + strTags.size() == m_strAncestorPath.size();
}

// ---- Loading and document -------------------------------------------------

bool XML_PARSER::Create_Document()
{
    m_strLastError = m_strSuccess;
    _free_document();
    errno = 0;
    m_pDocument = xmlNewDoc(BAD_CAST "1.0");
    if (!m_pDocument)
    {
        m_strLastError = std::strerror(errno ? errno : ENOMEM);
        return false;
    }
    return true;
}

void XML_PARSER::Reset_Document()
{
    Create_Document();
    m_pRoot = nullptr;
    m_pCurrent = nullptr;
    m_astrAttrNames.clear();
    m_astrAttrValues.clear();
    m_strCurrentTag.clear();
    m_strCurrentName.clear();
    m_strAncestorPath.clear();
    m_strTextValue.clear();
    m_nCurrentAttribute = -1;
}

void XML_PARSER::_parse_node(xmlNode* pNode)
{
    _become_current(pNode);
    On_Node_Parsed();
    if (_node_kind(pNode) != NodeKind::Element)
        return;
    _path_push(m_strCurrentTag);
    for (xmlNode* p = FirstChild(pNode); p; p = p->next)
        _parse_node(p);
    _path_pop();
}

bool XML_PARSER::Load_From_File(const std::string& strPath)
{
    m_strLastError = m_strSuccess;
    m_nLastFileError = 0;
    m_nLastErrorLine = 0;
    Reset_Document();
    std::string strBytes;
    xmlDoc* pDoc = nullptr;
    int nReadError = 0;
    if (ReadBoundedFile(strPath, strBytes, &nReadError) == EBoundedRead::Ok)
        pDoc = ParseMemory(strBytes, 0, &m_nLastErrorLine);
    else
        m_nLastFileError = nReadError != 0 ? nReadError : EIO;
    if (!pDoc)
    {
        m_strLastError = kLoadFailed;
        return false;
    }
    _free_document();
    m_pDocument = pDoc;
    DropBlankText(AsNode(pDoc));
    // The declaration stays in the document as its first node, so that it
    // can be read and changed like any processing instruction.
    if (HasDeclaration(strBytes))
    {
        const std::string d = DeclarationData(pDoc);
        xmlNode* pDecl = xmlNewDocPI(pDoc, BAD_CAST "xml", X(d));
        if (pDecl)
        {
            if (pDoc->children)
                xmlAddPrevSibling(pDoc->children, pDecl);
            else
                xmlAddChild(AsNode(pDoc), pDecl);
        }
    }
    m_pRoot = xmlDocGetRootElement(pDoc);
    m_strAncestorPath.clear();
    _parse_node(AsNode(pDoc));
    Go_Root();
    return true;
}

void XML_PARSER::Load_From_String(const std::string& strText)
{
    Reset_Document();
    // The text is already decoded: a declared encoding describes where it
    // came from, not its bytes.
    xmlDoc* pDoc = ParseMemory(strText, XML_PARSE_IGNORE_ENC);
    if (!pDoc)
        return;
    _free_document();
    m_pDocument = pDoc;
    DropBlankText(AsNode(pDoc));
    if (HasDeclaration(strText))
    {
        xmlNode* pDecl = xmlNewDocPI(pDoc, BAD_CAST "xml", X(DeclarationData(pDoc)));
        if (pDecl)
        {
            if (pDoc->children)
                xmlAddPrevSibling(pDoc->children, pDecl);
            else
                xmlAddChild(AsNode(pDoc), pDecl);
        }
    }
    m_pRoot = xmlDocGetRootElement(pDoc);
    m_strAncestorPath.clear();
    _parse_node(AsNode(pDoc));
    Go_Root();
}

bool XML_PARSER::_serialize(const char* pszEncoding, bool bIndent, std::string& strOut)
{
    strOut.clear();
    QuietErrors quiet;
    // The declaration is the document's first node; the writer must not add its own.
    xmlSaveCtxt* pSave = xmlSaveToIO(AppendToString, nullptr, &strOut, pszEncoding,
                                     XML_SAVE_NO_DECL | (bIndent ? XML_SAVE_FORMAT : 0));
    if (!pSave)
    {
        m_strLastError = std::string("No conversion to the encoding ") + pszEncoding;
        return false;
    }
    const long nDoc = xmlSaveDoc(pSave, m_pDocument);
    const int nClose = xmlSaveClose(pSave);
    if (nDoc < 0 || nClose < 0)
    {
        m_strLastError = std::string("The document cannot be written as ") + pszEncoding;
        return false;
    }
    return true;
}

bool XML_PARSER::Save_To_File(const std::string& strPath)
{
    m_nLastFileError = 0;
    if (!m_pDocument)
    {
        m_strLastError = "XML_PARSER::Save_To_File() : No document to save";
        return false;
    }
    // The declaration names the encoding of the file; without one the file is UTF-8.
    std::string strEncoding = "UTF-8";
    for (xmlNode* p = m_pDocument->children; p && p->type == XML_PI_NODE; p = p->next)
        if (S(p->name) == "xml")
        {
            std::string strValue;
            if (PseudoAttribute(S(p->content), "encoding", strValue) == PseudoResult::Found)
                strEncoding = strValue;
            break;
        }
    // Build the whole text first: a document that cannot be encoded never
    // touches the file.
    std::string strBytes;
    if (!_serialize(strEncoding.c_str(), true, strBytes))
        return false;
    // Written whole or not at all: a failed write keeps the previous file.
    int nError = 0;
    if (!WriteFileAtomically(strPath, strBytes, nError))
    {
        m_nLastFileError = nError;
        m_strLastError = strPath + ": " + std::strerror(nError);
        return false;
    }
    m_strLastError = m_strSuccess;
    return true;
}

void XML_PARSER::Get_Xml_Text(std::string& strOut)
{
    strOut.clear();
    if (!m_pDocument)
        return;
    if (m_pCurrent && m_pCurrent == m_pRoot)
    {
        _serialize("UTF-8", false, strOut);
        return;
    }
    if (!m_pCurrent)
        return;
    QuietErrors quiet;
    xmlSaveCtxt* pSave = xmlSaveToIO(AppendToString, nullptr, &strOut, "UTF-8", 0);
    if (!pSave)
        return;
    // Attribute texts stay plain UTF-8 only while the document names an encoding.
    const xmlChar* pOldEncoding = m_pDocument->encoding;
    m_pDocument->encoding = BAD_CAST "UTF-8";
    xmlSaveTree(pSave, m_pCurrent);
    xmlSaveClose(pSave);
    m_pDocument->encoding = pOldEncoding;
}

// ---- Navigation -----------------------------------------------------------

void XML_PARSER::Go_Root()
{
    m_nCurrentAttribute = -1;
    m_pCurrent = m_pRoot;
    m_strAncestorPath.clear();
    if (m_pRoot)
        _read_node_info(m_pRoot);
}

bool XML_PARSER::Go_First_Child()
{
    if (_node_kind(m_pCurrent) != NodeKind::Element)
        return false;
    xmlNode* pChild = FirstChild(m_pCurrent);
    if (!pChild)
        return false;
    _path_push(m_strCurrentTag);
    _become_current(pChild);
    return true;
}

bool XML_PARSER::Go_Parent()
{
    if (!m_pCurrent || m_pCurrent == m_pRoot || IsDocumentNode(m_pCurrent) || !m_pCurrent->parent)
        return false;
    _path_pop();
    _become_current(m_pCurrent->parent);
    return true;
}

bool XML_PARSER::_go_sibling(bool bNext)
{
    const NodeKind k = _node_kind(m_pCurrent);
    if (k != NodeKind::Element && k != NodeKind::CData)
        return false;
    xmlNode* pSibling = bNext ? m_pCurrent->next : m_pCurrent->prev;
    if (!pSibling || IsDocumentNode(m_pCurrent))
        return false;
    _become_current(pSibling);
    return true;
}

bool XML_PARSER::Go_Next_Sibling()
{
    return _go_sibling(true);
}

bool XML_PARSER::Go_Previous_Sibling()
{
    return _go_sibling(false);
}

bool XML_PARSER::Go_Child_Named(const std::string& strName)
{
    if (_node_kind(m_pCurrent) != NodeKind::Element)
        return false;
    for (xmlNode* p = FirstChild(m_pCurrent); p; p = p->next)
        if (NodeName(p) == strName)
        {
            _path_push(m_strCurrentTag);
            _become_current(p);
            return true;
        }
    _read_node_info(m_pCurrent);
    return false;
}

bool XML_PARSER::Go_Ancestor_Named(const std::string& strName)
{
    if (!m_pCurrent || m_pCurrent == m_pRoot)
        return false;
    const std::string strPath = m_strAncestorPath;
    for (xmlNode* p = m_pCurrent->parent; p && !IsDocumentNode(p); p = p->parent)
    {
        _path_pop();
        if (NodeName(p) == strName)
        {
            _become_current(p);
            return true;
        }
        if (p == m_pRoot)
            break;
    }
    m_strAncestorPath = strPath;
    _read_node_info(m_pCurrent);
    return false;
}

// The search starts at the current node itself.
bool XML_PARSER::_go_sibling_named(const std::string& strName, bool bNext)
{
    const NodeKind k = _node_kind(m_pCurrent);
    if (k != NodeKind::Element && k != NodeKind::CData)
        return false;
    for (xmlNode* p = m_pCurrent; p; p = bNext ? p->next : p->prev)
        if (NodeName(p) == strName)
        {
            _become_current(p);
            return true;
        }
    _read_node_info(m_pCurrent);
    return false;
}

bool XML_PARSER::Go_Next_Sibling_Named(const std::string& strName)
{
    return _go_sibling_named(strName, true);
}

bool XML_PARSER::Go_Previous_Sibling_Named(const std::string& strName)
{
    return _go_sibling_named(strName, false);
}

bool XML_PARSER::_find_descendant(const std::string& strName)
{
    xmlNode* pStart = m_pCurrent;
    if (_node_kind(pStart) != NodeKind::Element)
        return false;
    _path_push(m_strCurrentTag);
    for (xmlNode* p = FirstChild(pStart); p; p = p->next)
    {
        _read_node_info(p);
        m_pCurrent = p;
        if (NodeName(p) == strName)
        {
            m_nCurrentAttribute = -1;
            return true;
        }
        if (_find_descendant(strName))
            return true;
        m_pCurrent = pStart;
    }
    _path_pop();
    _read_node_info(pStart);
    return false;
}

bool XML_PARSER::Find_Descendant(const std::string& strName)
{
    return _find_descendant(strName);
}

// ---- Attributes -----------------------------------------------------------

int XML_PARSER::Get_Attribute_Count()
{
    _read_attributes();
    return static_cast<int>(m_astrAttrNames.size());
}

const std::string& XML_PARSER::_attribute_at(const std::vector<std::string>& astr, int nIndex,
                                             const char* pszError)
{
    if (nIndex < 0 || nIndex >= Get_Attribute_Count())
    {
        m_strLastError = pszError;
        return m_strEmpty;
    }
    m_strLastError = m_strSuccess;
    return astr[static_cast<std::size_t>(nIndex)];
}

const std::string& XML_PARSER::Get_Attribute_Name(int nIndex)
{
    return _attribute_at(m_astrAttrNames, nIndex, "XML_PARSER::Get_Attribute_Name(int) failed");
}

const std::string& XML_PARSER::Get_Attribute_Value(int nIndex)
{
    return _attribute_at(m_astrAttrValues, nIndex, "XML_PARSER::Get_Attribute_Value(int) failed");
}

bool XML_PARSER::Find_Attribute(const std::string& strName)
{
    _read_attributes();
    m_nCurrentAttribute = -1;
    for (std::size_t i = 0; i < m_astrAttrNames.size(); ++i)
        if (m_astrAttrNames[i] == strName)
        {
            m_nCurrentAttribute = static_cast<int>(i);
            return true;
        }
    return false;
}

const std::string& XML_PARSER::Get_Attribute_Value()
{
    m_strLastError = m_strSuccess;
    if (m_nCurrentAttribute >= 0 && m_nCurrentAttribute < Get_Attribute_Count())
        return m_astrAttrValues[static_cast<std::size_t>(m_nCurrentAttribute)];
    m_strLastError = "XML_PARSER::Get_Attribute_Value()  : Can't Retrieve an Attribute";
    return m_strLastError;
}

bool XML_PARSER::Set_Attribute(const std::string& strName, const std::string& strValue)
{
    if (!m_pCurrent || m_pCurrent->type != XML_ELEMENT_NODE)
    {
        m_strLastError =
            "XML_PARSER::Set_Attribute(LPCTSTR, LPCTSTR)   : Can't set an attribute on this node";
        return false;
    }
    if (!xmlSetProp(m_pCurrent, X(strName), X(strValue)))
    {
        m_strLastError = "XML_PARSER::Set_Attribute(LPCTSTR, LPCTSTR)   : Can't set the attribute " + strName;
        return false;
    }
    _read_node_info(m_pCurrent);
    return true;
}

bool XML_PARSER::Remove_Attribute(const std::string& strName)
{
    if (!m_pCurrent)
    {
        m_strLastError = "XML_PARSER::Remove_Attribute(LPCTSTR)   : Can't remove attribute on a NULL Node";
        return false;
    }
    if (m_pCurrent->type != XML_ELEMENT_NODE)
    {
        m_strLastError = "XML_PARSER::Remove_Attribute(LPCTSTR)   : Can't remove attribute on this node";
        return false;
    }
    _read_attributes(); // the lists keep describing the element as it was read
    xmlUnsetProp(m_pCurrent, X(strName));
    return true;
}

// ---- Adding nodes ---------------------------------------------------------

xmlNode* XML_PARSER::_new_node(bool bCData, const std::string& strName)
{
    if (!m_pDocument)
    {
        m_strLastError = "XML_PARSER : No document";
        return nullptr;
    }
    if (bCData)
        return xmlNewCDataBlock(m_pDocument, BAD_CAST "", 0);
    return xmlNewDocNode(m_pDocument, nullptr, X(strName), nullptr);
}

bool XML_PARSER::_add_lastchild(xmlNode* pNew)
{
    const bool bElement = pNew->type == XML_ELEMENT_NODE;
    if (!m_pCurrent)
    {
        // In a document without a root element the new element becomes it.
        if (bElement && !m_pRoot && m_pDocument)
        {
            xmlDocSetRootElement(m_pDocument, pNew);
            m_pRoot = pNew;
            m_strAncestorPath.clear();
            _become_current(pNew);
            return true;
        }
        xmlFreeNode(pNew);
        return false;
    }
    const bool bCanHold =
        m_pCurrent->type == XML_ELEMENT_NODE || (IsDocumentNode(m_pCurrent) && bElement && !m_pRoot);
    if (!bCanHold)
    {
        xmlFreeNode(pNew);
        return false;
    }
    _path_push(m_strCurrentTag);
    xmlAddChild(m_pCurrent, pNew);
    if (IsDocumentNode(m_pCurrent))
        m_pRoot = pNew;
    _become_current(pNew);
    return true;
}

bool XML_PARSER::_add_firstchild(xmlNode* pNew)
{
    if (!m_pCurrent || !FirstChild(m_pCurrent))
        return _add_lastchild(pNew);
    // A document holds one root element and no CDATA of its own.
    if (m_pCurrent->type != XML_ELEMENT_NODE)
    {
        xmlFreeNode(pNew);
        return false;
    }
    _path_push(m_strCurrentTag);
    xmlAddPrevSibling(m_pCurrent->children, pNew);
    _become_current(pNew);
    return true;
}

bool XML_PARSER::_add_sibling(xmlNode* pNew, bool bAfter, const char* pszTopLevelError)
{
    if (!m_pCurrent || Is_Top_Level() || !m_pCurrent->parent)
    {
        if (pszTopLevelError && Is_Top_Level())
            m_strLastError = pszTopLevelError;
        xmlFreeNode(pNew);
        return false;
    }
    if (bAfter)
        xmlAddNextSibling(m_pCurrent, pNew);
    else
        xmlAddPrevSibling(m_pCurrent, pNew);
    _become_current(pNew);
    return true;
}

bool XML_PARSER::_add_new(bool bCData, const std::string& strValue, Place where, const char* pszTopLevelError)
{
    xmlNode* p = _new_node(bCData, bCData ? std::string() : strValue);
    if (!p)
        return false;
    bool bAdded = false;
    switch (where)
    {
    case Place::LastChild:
        bAdded = _add_lastchild(p);
        break;
    case Place::FirstChild:
        bAdded = _add_firstchild(p);
        break;
    case Place::Before:
    case Place::After:
        bAdded = _add_sibling(p, where == Place::After, pszTopLevelError);
        break;
    }
    if (bAdded && bCData)
        Set_TextValue(strValue);
    return bAdded;
}

namespace
{
const char* const kNodeAfterTop =
    "XML_PARSER::Add_NodeAfter(LPCTSTR)   : Can't add node at same level that the root node";
const char* const kCDataAfterTop =
    "XML_PARSER::Add_CDataAfter(LPCTSTR)   : Can't add node at same level that the root node";
} // namespace

bool XML_PARSER::Add_NodeLastChild(const std::string& strName)
{
    return _add_new(false, strName, Place::LastChild, nullptr);
}

bool XML_PARSER::Add_NodeFirstChild(const std::string& strName)
{
    return _add_new(false, strName, Place::FirstChild, nullptr);
}

bool XML_PARSER::Add_NodeBefore(const std::string& strName)
{
    return _add_new(false, strName, Place::Before, nullptr);
}

bool XML_PARSER::Add_NodeAfter(const std::string& strName)
{
    return _add_new(false, strName, Place::After, kNodeAfterTop);
}

bool XML_PARSER::Add_CDataLastChild(const std::string& strText)
{
    return _add_new(true, strText, Place::LastChild, nullptr);
}

bool XML_PARSER::Add_CDataFirstChild(const std::string& strText)
{
    return _add_new(true, strText, Place::FirstChild, nullptr);
}

bool XML_PARSER::Add_CDataBefore(const std::string& strText)
{
    return _add_new(true, strText, Place::Before, nullptr);
}

bool XML_PARSER::Add_CDataAfter(const std::string& strText)
{
    return _add_new(true, strText, Place::After, kCDataAfterTop);
}

// ---- Removing nodes -------------------------------------------------------

bool XML_PARSER::Remove_Current_Node()
{
    if (!m_pCurrent)
        return false;
    if (m_pCurrent == m_pRoot || IsDocumentNode(m_pCurrent))
    {
        Reset_Document();
        return true;
    }
    xmlNode* pParent = m_pCurrent->parent;
    xmlUnlinkNode(m_pCurrent);
    xmlFreeNode(m_pCurrent);
    m_pCurrent = nullptr;
    _path_pop();
    if (pParent)
        _become_current(pParent);
    return true;
}

bool XML_PARSER::Remove_Child_Named(const std::string& strName)
{
    if (_node_kind(m_pCurrent) != NodeKind::Element)
        return false;
    return Go_Child_Named(strName) && Remove_Current_Node();
}

// ---- Texts ----------------------------------------------------------------

const std::string& XML_PARSER::Get_TextValue()
{
    if (!m_pCurrent)
    {
        m_strLastError = "XML_PARSER::Get_TextValue() Can't set text on NULL node";
        return m_strEmpty;
    }
    const NodeKind k = _node_kind(m_pCurrent);
    if (k == NodeKind::Text || k == NodeKind::CData)
        return m_strTextValue;
    m_strTextValue.clear();
    for (xmlNode* p = FirstChild(m_pCurrent); p; p = p->next)
        if (p->type == XML_TEXT_NODE)
        {
            m_strTextValue = S(p->content);
            break;
        }
    return m_strTextValue;
}

bool XML_PARSER::Set_TextValue(const std::string& strText)
{
    if (!m_pCurrent)
    {
        m_strLastError = "XML_PARSER::Set_TextValue(LPCTSTR)   : Can't set a Text on a NULL Node";
        return false;
    }
    if (m_pCurrent->type == XML_CDATA_SECTION_NODE)
    {
        xmlNodeSetContent(m_pCurrent, X(strText));
        return true;
    }
    for (xmlNode* p = FirstChild(m_pCurrent); p; p = p->next)
        if (p->type == XML_TEXT_NODE)
        {
            xmlNodeSetContent(p, X(strText));
            return true;
        }
    if (m_pCurrent->type == XML_ELEMENT_NODE)
        xmlAddChild(m_pCurrent, xmlNewDocText(m_pDocument, X(strText)));
    return true;
}

// ---- Headers --------------------------------------------------------------

bool XML_PARSER::Get_Header(const std::string& strTarget, const std::string& strName, std::string& strValue)
{
    m_strLastError = m_strSuccess;
    strValue.clear();
    if (!m_pDocument || !m_pDocument->children)
    {
        m_strLastError = "XML_PARSER::Get_Header() : The XML Document is a null pointer";
        return false;
    }
    for (xmlNode* p = m_pDocument->children; p && p->type == XML_PI_NODE; p = p->next)
    {
        if (S(p->name) != strTarget)
            continue;
        switch (PseudoAttribute(S(p->content), strName, strValue))
        {
        case PseudoResult::Found:
            return true;
        case PseudoResult::Missing:
            return false;
        case PseudoResult::BadStructure:
            strValue.clear();
            m_strLastError = "XML_PARSER::Get_Header() : bad value structure";
            return false;
        }
    }
    return false;
}

bool XML_PARSER::Set_Header(const std::string& strTarget, const std::string& strName,
                            const std::string& strValue)
{
    m_strLastError = m_strSuccess;
    if (!m_pDocument)
    {
        m_strLastError = "PARSER_XML::SetHeader() : Can't create new Processing node";
        return false;
    }
    const bool bAnyNode = m_pDocument->children != nullptr;
    xmlNode* pFound = nullptr;
    for (xmlNode* p = m_pDocument->children; p && p != m_pRoot; p = p->next)
        if (p->type == XML_PI_NODE && S(p->name) == strTarget)
        {
            pFound = p;
            break;
        }

    const std::string strPseudo = strName + "=\"" + strValue + "\"";
    if (pFound)
    {
        std::string d = S(pFound->content);
        const std::size_t pos = d.find(strName);
        if (pos == std::string::npos)
        {
            std::string strKept;
            const std::size_t nStandalone = d.find("standalone");
            if (nStandalone != std::string::npos)
            {
                const std::size_t nCut = nStandalone > 0 ? nStandalone - 1 : 0;
                strKept = d.substr(nCut);
                d.erase(nCut);
            }
            if (d.find("version") == std::string::npos && strTarget == "xml")
                d = "version=\"1.0\" " + d;
            if (strName != "version")
                d += " " + strPseudo + " " + strKept;
            else
                d += strKept;
        }
        else
        {
            const std::size_t q1 = d.find('"', pos);
            const std::size_t q2 = q1 == std::string::npos ? q1 : d.find('"', q1 + 1);
            if (q2 == std::string::npos)
            {
                m_strLastError = "XML_PARSER::Set_Header() : bad value structure";
                return false;
            }
            d.replace(q1 + 1, q2 - q1 - 1, strValue);
        }
        xmlNode* pNew = xmlNewDocPI(m_pDocument, X(strTarget), X(d));
        if (!pNew)
        {
            m_strLastError = "XML_PARSER::Set_Header() : Can't create the new processing instruction node";
            return false;
        }
        xmlReplaceNode(pFound, pNew);
        if (m_pCurrent == pFound)
            _become_current(pNew); // the cursor must not stay on the freed node
        xmlFreeNode(pFound);
        return true;
    }

    std::string d = strPseudo;
    if (strTarget == "xml" && strName != "version")
        d = "version=\"1.0\" " + d;
    xmlNode* pNew = xmlNewDocPI(m_pDocument, X(strTarget), X(d));
    if (!pNew)
    {
        m_strLastError = "PARSER_XML::SetHeader() : Can't create new Processing node";
        return false;
    }
    xmlNode* pInserted = nullptr;
    if (!bAnyNode)
    {
        pInserted = xmlAddChild(AsNode(m_pDocument), pNew);
        if (!pInserted)
            m_strLastError = "PARSER_XML::SetHeader() : Can't insert Processing node in the empty document";
    }
    else
    {
        // A declaration is only one as the very first node.
        xmlNode* pBefore = strTarget == "xml" ? m_pDocument->children : m_pRoot;
        pInserted = pBefore ? xmlAddPrevSibling(pBefore, pNew) : xmlAddChild(AsNode(m_pDocument), pNew);
        if (!pInserted)
            m_strLastError = "PARSER_XML::SetHeader() : Can't insert Processing node after the root document";
    }
    if (!pInserted)
    {
        xmlFreeNode(pNew);
        return false;
    }
    return true;
}
