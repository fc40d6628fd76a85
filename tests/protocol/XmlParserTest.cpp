#include "protocol/XmlParser.h"
#include "ProtocolTestUtil.h"

#include <gtest/gtest.h>

namespace
{
const std::string kJapanese =
    "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE8\xAA\xAC\xE6\x98\x8E"; // 日本語の説明
const std::string kGerman = "Gr\xC3\xB6\xC3\x9F"
                            "e \xC3\x84nderung \xC3\xBC"; // Größe Änderung ü
const std::string kPath = "C:\\Korvane\\Daten\\anlage.stx";

class XmlParserTest : public ::testing::Test
{
  protected:
    void SetUp() override { ASSERT_TRUE(m_dir.Ok()); }

    // Loads a document from a file written by hand.
    bool Load(const std::string& strBytes)
    {
        const std::string strPath = m_dir.File("doc.xml");
        WriteBytes(strPath, strBytes);
        return m_xml.Load_From_File(strPath);
    }

    ScratchDir m_dir;
    XML_PARSER m_xml;
};
} // namespace

TEST_F(XmlParserTest, JapaneseGermanAndBackslashesSurviveAShiftJisFile)
{
    m_xml.Reset_Document();
    ASSERT_TRUE(m_xml.Set_Header("xml", "encoding", "Shift-JIS"));
    ASSERT_TRUE(m_xml.Add_NodeFirstChild("Project"));
    ASSERT_TRUE(m_xml.Set_Attribute("Japanese", kJapanese));
    ASSERT_TRUE(m_xml.Set_Attribute("German", kGerman));
    ASSERT_TRUE(m_xml.Set_Attribute("Path", kPath));
    ASSERT_TRUE(m_xml.Set_Attribute("Markup", "a<b & \"c\" > 'd'"));
    const std::string strPath = m_dir.File("texts.stx");
    ASSERT_TRUE(m_xml.Save_To_File(strPath));

    const std::string strBytes = ReadBytes(strPath);
    EXPECT_EQ(strBytes.rfind("<?xml version=\"1.0\" encoding=\"Shift-JIS\"?>", 0), 0u) << strBytes;
    // Code page 932: a backslash is byte 0x5C, 日本 is 93 FA 96 7B; German
    // letters are outside it and become character references.
    EXPECT_NE(strBytes.find("C:\\Korvane\\Daten\\anlage.stx"), std::string::npos);
    EXPECT_NE(strBytes.find("\x93\xFA\x96\x7B"), std::string::npos);
    EXPECT_NE(strBytes.find("Gr&#246;&#223;e &#196;nderung &#252;"), std::string::npos) << strBytes;
    EXPECT_EQ(strBytes.find("\xE6\x97\xA5"), std::string::npos) << "no UTF-8 in the file";

    XML_PARSER back;
    ASSERT_TRUE(back.Load_From_File(strPath));
    EXPECT_TRUE(back.Is_Current_Tag("<Project>"));
    const std::pair<const char*, std::string> expected[] = {
        {"Japanese", kJapanese}, {"German", kGerman}, {"Path", kPath}, {"Markup", "a<b & \"c\" > 'd'"}};
    for (const auto& [name, value] : expected)
    {
        ASSERT_TRUE(back.Find_Attribute(name)) << name;
        EXPECT_EQ(back.Get_Attribute_Value(), value) << name;
    }
    std::string strEncoding;
    EXPECT_TRUE(back.Get_Header("xml", "encoding", strEncoding));
    EXPECT_EQ(strEncoding, "Shift-JIS");
}

TEST_F(XmlParserTest, OtherEncodingsRead)
{
    const std::string strLatin1 = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a v=\"Gr\xF6\xDF"
                                  "e\"/>";
    ASSERT_TRUE(Load(strLatin1));
    ASSERT_TRUE(m_xml.Find_Attribute("v"));
    EXPECT_EQ(m_xml.Get_Attribute_Value(), "Gr\xC3\xB6\xC3\x9F"
                                           "e");

    // UTF-16 with a byte-order mark.
    const std::string strNarrow = "<?xml version=\"1.0\" encoding=\"UTF-16\"?><a v=\"x\\y\"/>";
    std::string strWide = "\xFF\xFE";
    for (char c : strNarrow)
        strWide += std::string{c, '\0'};
    ASSERT_TRUE(Load(strWide));
    ASSERT_TRUE(m_xml.Find_Attribute("v"));
    EXPECT_EQ(m_xml.Get_Attribute_Value(), "x\\y");
    std::string strEncoding;
    EXPECT_TRUE(m_xml.Get_Header("xml", "encoding", strEncoding));
    EXPECT_EQ(strEncoding, "UTF-16");

    // A strict Shift_JIS name reads as the same code page: 0x5C stays a backslash.
    ASSERT_TRUE(Load("<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><a v=\"\x93\xFA\\\"/>"));
    ASSERT_TRUE(m_xml.Find_Attribute("v"));
    EXPECT_EQ(m_xml.Get_Attribute_Value(), "\xE6\x97\xA5\\");
}

// The program's files carry no document type; one that does is refused
// before anything in it is resolved, fetched or expanded.
TEST_F(XmlParserTest, DocumentTypesAreRefusedBeforeAnyEntityIsResolved)
{
    const std::string strSecret = m_dir.File("secret.txt");
    WriteBytes(strSecret, "TOP-SECRET");
    const std::string strExternal = "<?xml version=\"1.0\"?>\n<!DOCTYPE Project [\n"
                                    "  <!ENTITY ext SYSTEM \"file://" +
                                    strSecret +
                                    "\">\n"
                                    "  <!ENTITY net SYSTEM \"http://127.0.0.1:9/x\">\n"
                                    "]>\n<Project Name=\"Korvane\"><a>&ext;&net;</a></Project>";
    // A small file whose attribute repeats a large internal entity: expanded
    // it would be a gigabyte, joined reference by reference.
    const std::string strExpanding = "<?xml version=\"1.0\"?>\n<!DOCTYPE Project [<!ENTITY e \"" +
                                     std::string(50000, 'A') + "\">]>\n<Project Name=\"Korvane\" F=\"" +
                                     []
    {
        std::string s;
        for (int i = 0; i < 20000; ++i)
            s += "&e;";
        return s;
    }() + "\"/>";
    // The same declaration in UTF-16, and one behind a comment.
    std::string strWide = "\xFF\xFE";
    for (char c :
         std::string("<?xml version=\"1.0\" encoding=\"UTF-16\"?><!DOCTYPE a [<!ENTITY e \"x\">]><a/>"))
        strWide += std::string{c, '\0'};
    const std::string strAfterComment = "<!-- <a> --><!DOCTYPE a><a/>";
    for (const std::string& strDoc : {strExternal, strExpanding, strWide, strAfterComment})
    {
        EXPECT_FALSE(Load(strDoc));
        EXPECT_EQ(m_xml.Get_Last_Error(), "XML Document FAILED to load");
        EXPECT_FALSE(m_xml.Go_First_Child()) << "an empty document is left";
    }
    // Markup-like text in comments, sections and values is no declaration.
    EXPECT_TRUE(Load("<!-- <!DOCTYPE --><a v=\"&lt;!x\"><![CDATA[<!ENTITY]]></a>"));
}

TEST_F(XmlParserTest, ElementWithMoreAttributesThanAnyFileIsRefusedPromptly)
{
    auto element = [](int nAttributes)
    {
        std::string s = "<?xml version=\"1.0\"?><Project Name=\"Korvane\"";
        for (int i = 0; i < nAttributes; ++i)
            s += " a" + std::to_string(i) + "='x=y'";
        return s + "/>";
    };
    EXPECT_FALSE(Load(element(300000))) << "the parser alone would take minutes";
    EXPECT_FALSE(Load(element(64)));
    ASSERT_TRUE(Load(element(63))) << "quoted equals signs are no attributes";
    EXPECT_EQ(m_xml.Get_Attribute_Count(), 64);
}

TEST_F(XmlParserTest, DocumentOfMoreTagsThanAnyFileIsRefused)
{
    // Millions of tiny elements would take gigabytes as nodes. The
    // declaration and the root's two tags count too.
    auto document = [](int nInner)
    {
        std::string s = "<?xml version=\"1.0\"?><Project Name=\"Korvane\">";
        for (int i = 0; i < nInner; ++i)
            s += i % 2 ? "<a/>" : "<!--c-->";
        return s + "</Project>";
    };
    EXPECT_FALSE(Load(document(4094)));
    EXPECT_TRUE(Load(document(4093)));
}

TEST_F(XmlParserTest, NamesAndBlanksAsTheFilesHaveAlwaysBeenRead)
{
    ASSERT_TRUE(
        Load("<?xml version=\"1.0\"?>\n<root xmlns:k=\"urn:k\">\n  <!-- note -->\n  <k:item a=\"1\"/>\n"
             "  <empty>   </empty>\n  <t>text</t>\n  <![CDATA[raw]]>\n</root>\n"));
    EXPECT_TRUE(m_xml.Is_Top_Level());
    ASSERT_TRUE(m_xml.Go_First_Child());
    EXPECT_EQ(m_xml.Get_Current_Tag(), "<#comment>");
    EXPECT_EQ(m_xml.Get_Current_Name(), "#comment");
    EXPECT_EQ(m_xml.Get_Attribute_Count(), 0);
    ASSERT_TRUE(m_xml.Go_Next_Sibling());
    EXPECT_EQ(m_xml.Get_Current_Tag(), "<k:item>");
    ASSERT_TRUE(m_xml.Go_Next_Sibling());
    EXPECT_EQ(m_xml.Get_Current_Name(), "empty");
    EXPECT_FALSE(m_xml.Go_First_Child()) << "a text of blanks only is dropped";
    ASSERT_TRUE(m_xml.Go_Next_Sibling());
    ASSERT_TRUE(m_xml.Go_First_Child());
    EXPECT_TRUE(m_xml.Is_Text_Node());
    EXPECT_EQ(m_xml.Get_Current_Name(), "#TEXT#");
    EXPECT_EQ(m_xml.Get_TextValue(), "text");
    EXPECT_EQ(m_xml.Get_Attribute_Count(), 0);
    EXPECT_TRUE(m_xml.Is_Path_Ending_With("<t>"));
    EXPECT_TRUE(m_xml.Is_Path_Ending_With("<root><t>"));
    EXPECT_FALSE(m_xml.Is_Path_Ending_With("<root>"));
    EXPECT_FALSE(m_xml.Go_Next_Sibling()) << "not from a text node";
    ASSERT_TRUE(m_xml.Go_Parent());
    ASSERT_TRUE(m_xml.Go_Next_Sibling());
    EXPECT_TRUE(m_xml.Is_CData_Node());
    EXPECT_EQ(m_xml.Get_TextValue(), "raw");
    ASSERT_TRUE(m_xml.Go_Parent());
    EXPECT_TRUE(m_xml.Is_Current_Tag("<root>"));
    EXPECT_FALSE(m_xml.Go_Parent()) << "not above the root element";
    ASSERT_TRUE(m_xml.Go_Previous_Sibling());
    EXPECT_TRUE(m_xml.Is_Current_Tag("<root>")) << "the declaration keeps the cached element";
}

TEST_F(XmlParserTest, WalkVisitsEveryNodeInDocumentOrder)
{
    struct Recorder : XML_PARSER
    {
        void On_Node_Parsed() override { seen.push_back(Get_Current_Tag() + "@" + path()); }
        std::string path() { return Is_Top_Level() ? "" : "in"; }
        std::vector<std::string> seen;
    } xml;
    const std::string strPath = m_dir.File("walk.xml");
    WriteBytes(strPath, "<a><b><c/></b><d>t</d></a>");
    ASSERT_TRUE(xml.Load_From_File(strPath));
    const std::vector<std::string> expected = {"<#document>@", "<a>@in", "<b>@in",
                                               "<c>@in",       "<d>@in", "<#TEXT#>@in"};
    EXPECT_EQ(xml.seen, expected);
    EXPECT_TRUE(xml.Is_Current_Tag("<a>"));
    EXPECT_TRUE(xml.Is_Top_Level());
}

TEST_F(XmlParserTest, FindDescendantIsDepthFirstAndSkipsTheStart)
{
    ASSERT_TRUE(Load("<B><A><X><B deep=\"1\"/></X></A><B deep=\"0\"/></B>"));
    ASSERT_TRUE(m_xml.Find_Descendant("B"));
    ASSERT_TRUE(m_xml.Find_Attribute("deep"));
    EXPECT_EQ(m_xml.Get_Attribute_Value(), "1");
    EXPECT_TRUE(m_xml.Is_Path_Ending_With("<B><A><X>"));

    m_xml.Go_Root();
    EXPECT_FALSE(m_xml.Find_Descendant("Missing"));
    EXPECT_TRUE(m_xml.Is_Current_Tag("<B>")) << "the cursor stays on the start";
    EXPECT_TRUE(m_xml.Is_Top_Level());

    ASSERT_TRUE(Load("<Root/>"));
    EXPECT_FALSE(m_xml.Find_Descendant("Root"));
    EXPECT_TRUE(m_xml.Is_Current_Tag("<Root>"));
}

TEST_F(XmlParserTest, AddFirstChildReversesAndSetAttributeKeepsPlaces)
{
    m_xml.Reset_Document();
    ASSERT_TRUE(m_xml.Add_NodeFirstChild("P")) << "an empty document gets its root element";
    EXPECT_TRUE(m_xml.Is_Top_Level());
    for (const char* name : {"one", "two", "three"})
    {
        m_xml.Go_Root();
        ASSERT_TRUE(m_xml.Add_NodeFirstChild(name));
        EXPECT_TRUE(m_xml.Is_Path_Ending_With("<P>"));
    }
    m_xml.Go_Root();
    ASSERT_TRUE(m_xml.Go_First_Child());
    EXPECT_EQ(m_xml.Get_Current_Name(), "three");
    ASSERT_TRUE(m_xml.Go_Next_Sibling());
    EXPECT_EQ(m_xml.Get_Current_Name(), "two");
    ASSERT_TRUE(m_xml.Go_Next_Sibling());
    EXPECT_EQ(m_xml.Get_Current_Name(), "one");
    EXPECT_FALSE(m_xml.Go_Next_Sibling());

    ASSERT_TRUE(m_xml.Set_Attribute("a", "1"));
    ASSERT_TRUE(m_xml.Set_Attribute("b", "2"));
    ASSERT_TRUE(m_xml.Set_Attribute("a", "3"));
    ASSERT_EQ(m_xml.Get_Attribute_Count(), 2);
    EXPECT_EQ(m_xml.Get_Attribute_Name(0), "a");
    EXPECT_EQ(m_xml.Get_Attribute_Value(0), "3");
    EXPECT_EQ(m_xml.Get_Attribute_Name(1), "b");
    EXPECT_TRUE(m_xml.Find_Attribute("b"));
    EXPECT_EQ(m_xml.Get_Attribute_Value(), "2");
    EXPECT_EQ(m_xml.Get_Attribute_Name(2), "");
    EXPECT_EQ(m_xml.Get_Last_Error(), "XML_PARSER::Get_Attribute_Name(int) failed");
    EXPECT_EQ(m_xml.Get_Attribute_Value(-1), "");
    EXPECT_EQ(m_xml.Get_Last_Error(), "XML_PARSER::Get_Attribute_Value(int) failed");

    // Attribute names are compared with case; a failed search clears the selection.
    EXPECT_FALSE(m_xml.Find_Attribute("A"));
    EXPECT_EQ(m_xml.Get_Attribute_Value(),
              "XML_PARSER::Get_Attribute_Value()  : Can't Retrieve an Attribute");
    EXPECT_EQ(m_xml.Get_Last_Error(), "XML_PARSER::Get_Attribute_Value()  : Can't Retrieve an Attribute");
}

TEST_F(XmlParserTest, SiblingAncestorAndRemovalMoves)
{
    ASSERT_TRUE(Load("<r><a/><b><c><d/></c></b><a id=\"2\"/></r>"));
    ASSERT_TRUE(m_xml.Go_Child_Named("a"));
    EXPECT_TRUE(m_xml.Go_Next_Sibling_Named("a")) << "the current node matches itself";
    EXPECT_EQ(m_xml.Get_Attribute_Count(), 0);
    EXPECT_FALSE(m_xml.Go_Previous_Sibling_Named("zz"));
    EXPECT_TRUE(m_xml.Is_Current_Tag("<a>"));
    ASSERT_TRUE(m_xml.Go_Next_Sibling());
    ASSERT_TRUE(m_xml.Go_Next_Sibling_Named("a"));
    EXPECT_EQ(m_xml.Get_Attribute_Count(), 1);
    ASSERT_TRUE(m_xml.Go_Previous_Sibling_Named("b"));
    ASSERT_TRUE(m_xml.Go_First_Child());
    ASSERT_TRUE(m_xml.Go_First_Child());
    EXPECT_EQ(m_xml.Get_Current_Name(), "d");
    EXPECT_FALSE(m_xml.Go_Ancestor_Named("nope"));
    EXPECT_TRUE(m_xml.Is_Current_Tag("<d>"));
    EXPECT_TRUE(m_xml.Is_Path_Ending_With("<r><b><c>"));
    ASSERT_TRUE(m_xml.Go_Ancestor_Named("r"));
    EXPECT_TRUE(m_xml.Is_Top_Level());
    EXPECT_FALSE(m_xml.Go_Ancestor_Named("r")) << "not from the root element";

    EXPECT_TRUE(m_xml.Remove_Child_Named("b"));
    EXPECT_TRUE(m_xml.Is_Current_Tag("<r>"));
    EXPECT_FALSE(m_xml.Go_Child_Named("b"));
    EXPECT_FALSE(m_xml.Add_NodeBefore("x")) << "nothing beside the root element";
    EXPECT_FALSE(m_xml.Add_NodeAfter("x"));
    EXPECT_EQ(m_xml.Get_Last_Error(),
              "XML_PARSER::Add_NodeAfter(LPCTSTR)   : Can't add node at same level that the root node");
    ASSERT_TRUE(m_xml.Go_First_Child());
    ASSERT_TRUE(m_xml.Add_NodeAfter("x"));
    ASSERT_TRUE(m_xml.Add_CDataBefore("cdata text"));
    EXPECT_TRUE(m_xml.Is_CData_Node());
    m_xml.Go_Root();
    std::string strXml;
    m_xml.Get_Xml_Text(strXml);
    EXPECT_NE(strXml.find("<a/><![CDATA[cdata text]]><x/><a id=\"2\"/>"), std::string::npos) << strXml;

    EXPECT_TRUE(m_xml.Remove_Current_Node()) << "the root element takes the document with it";
    EXPECT_FALSE(m_xml.Go_First_Child());
    EXPECT_FALSE(m_xml.Remove_Current_Node());
    m_xml.Get_Xml_Text(strXml);
    EXPECT_EQ(strXml, "");
}

TEST_F(XmlParserTest, TextValues)
{
    ASSERT_TRUE(Load("<r><e>old</e><n/></r>"));
    ASSERT_TRUE(m_xml.Go_Child_Named("e"));
    EXPECT_EQ(m_xml.Get_TextValue(), "old");
    EXPECT_TRUE(m_xml.Is_Current_Tag("<e>"));
    ASSERT_TRUE(m_xml.Set_TextValue("new & <better>"));
    EXPECT_EQ(m_xml.Get_TextValue(), "new & <better>");
    ASSERT_TRUE(m_xml.Go_Next_Sibling());
    EXPECT_EQ(m_xml.Get_TextValue(), "");
    ASSERT_TRUE(m_xml.Set_TextValue("added"));
    EXPECT_EQ(m_xml.Get_TextValue(), "added");

    m_xml.Reset_Document();
    EXPECT_FALSE(m_xml.Set_TextValue("x"));
    EXPECT_EQ(m_xml.Get_Last_Error(),
              "XML_PARSER::Set_TextValue(LPCTSTR)   : Can't set a Text on a NULL Node");
    EXPECT_EQ(m_xml.Get_TextValue(), "");
    EXPECT_EQ(m_xml.Get_Last_Error(), "XML_PARSER::Get_TextValue() Can't set text on NULL node");
    EXPECT_FALSE(m_xml.Remove_Attribute("x"));
    EXPECT_EQ(m_xml.Get_Last_Error(),
              "XML_PARSER::Remove_Attribute(LPCTSTR)   : Can't remove attribute on a NULL Node");
}

TEST_F(XmlParserTest, HeaderPseudoAttributes)
{
    struct Case
    {
        const char* what;
        std::string file; // empty: a new document
        const char* name;
        const char* value;
        bool bOk;
        std::string declaration; // the first line of the saved file
    } cases[] = {
        {"new document", "", "encoding", "Shift-JIS", true, "<?xml version=\"1.0\" encoding=\"Shift-JIS\"?>"},
        {"replaces between the quotes", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><r/>", "encoding",
         "Shift-JIS", true, "<?xml version=\"1.0\" encoding=\"Shift-JIS\"?>"},
        {"added before standalone", "<?xml version=\"1.0\" standalone=\"yes\"?><r/>", "encoding", "UTF-8",
         true, "<?xml version=\"1.0\" encoding=\"UTF-8\"  standalone=\"yes\"?>"},
        {"added after the others", "<?xml version=\"1.0\"?><r/>", "encoding", "UTF-8", true,
         "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>"},
        {"no declaration yet", "<r/>", "encoding", "UTF-8", true,
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"},
    };
    for (const auto& c : cases)
    {
        if (c.file.empty())
            m_xml.Reset_Document();
        else
        {
            ASSERT_TRUE(Load(c.file)) << c.what;
        }
        EXPECT_EQ(m_xml.Set_Header("xml", c.name, c.value), c.bOk) << c.what;
        if (c.file.empty())
        {
            ASSERT_TRUE(m_xml.Add_NodeFirstChild("r"));
        }
        const std::string strPath = m_dir.File("header.xml");
        ASSERT_TRUE(m_xml.Save_To_File(strPath)) << c.what << ": " << m_xml.Get_Last_Error();
        const std::string strBytes = ReadBytes(strPath);
        EXPECT_EQ(strBytes.substr(0, strBytes.find('\n')), c.declaration) << c.what;
        std::string strValue;
        EXPECT_TRUE(m_xml.Get_Header("xml", c.name, strValue)) << c.what;
        EXPECT_EQ(strValue, c.value) << c.what;
    }

    // A value without its closing quote.
    m_xml.Reset_Document();
    ASSERT_TRUE(m_xml.Set_Header("k", "mode", "x"));
    ASSERT_TRUE(m_xml.Set_Header("k", "mode", "y"));
    std::string strValue;
    ASSERT_TRUE(m_xml.Get_Header("k", "mode", strValue));
    EXPECT_EQ(strValue, "y");
    ASSERT_TRUE(Load("<?k mode=\"open?><r/>"));
    EXPECT_FALSE(m_xml.Set_Header("k", "mode", "z"));
    EXPECT_EQ(m_xml.Get_Last_Error(), "XML_PARSER::Set_Header() : bad value structure");
    EXPECT_FALSE(m_xml.Get_Header("k", "mode", strValue));
    EXPECT_EQ(m_xml.Get_Last_Error(), "XML_PARSER::Get_Header() : bad value structure");

    // Only the leading processing instructions count.
    ASSERT_TRUE(Load("<!-- first --><?k mode=\"late\"?><r/>"));
    EXPECT_FALSE(m_xml.Get_Header("k", "mode", strValue));
    EXPECT_EQ(strValue, "");
}

TEST_F(XmlParserTest, LoadAndSaveFailuresAreReported)
{
    ASSERT_TRUE(Load("<r a=\"1\"/>"));
    EXPECT_FALSE(m_xml.Load_From_File(m_dir.File("missing.xml")));
    EXPECT_EQ(m_xml.Get_Last_Error(), "XML Document FAILED to load");
    EXPECT_FALSE(m_xml.Go_First_Child());
    EXPECT_EQ(m_xml.Get_Attribute_Count(), 0);
    EXPECT_FALSE(m_xml.Remove_Current_Node()) << "no current node in an empty document";

    EXPECT_FALSE(Load("<r><unclosed></r>"));
    EXPECT_FALSE(Load(""));
    EXPECT_FALSE(Load("<?xml version=\"1.0\" encoding=\"Shift-JIS\"?><r v=\"\x81\"/>"))
        << "a broken character";

    ASSERT_TRUE(Load("<r/>"));
    EXPECT_FALSE(m_xml.Save_To_File(m_dir.File("no-such-folder/file.xml")));
    EXPECT_NE(m_xml.Get_Last_Error(), "Success");
    ASSERT_TRUE(m_xml.Set_Header("xml", "encoding", "no-such-encoding"));
    const std::string strPath = m_dir.File("kept.xml");
    WriteBytes(strPath, "before");
    EXPECT_FALSE(m_xml.Save_To_File(strPath));
    EXPECT_EQ(ReadBytes(strPath), "before") << "a document that cannot be encoded leaves the file alone";

    XML_PARSER none;
    EXPECT_FALSE(none.Save_To_File(strPath));
}

TEST_F(XmlParserTest, LoadFromStringKeepsTheDecodedText)
{
    m_xml.Load_From_String("<?xml version=\"1.0\" encoding=\"Shift-JIS\"?><r v=\"" + kJapanese + "\"/>");
    ASSERT_TRUE(m_xml.Is_Current_Tag("<r>"));
    ASSERT_TRUE(m_xml.Find_Attribute("v"));
    EXPECT_EQ(m_xml.Get_Attribute_Value(), kJapanese);
    m_xml.Load_From_String("<broken");
    EXPECT_EQ(m_xml.Get_Last_Error(), "Success");
    EXPECT_FALSE(m_xml.Go_First_Child());
}
