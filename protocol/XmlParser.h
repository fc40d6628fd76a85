#pragma once
// A cursor over one XML document: the current node with a cached copy of its
// tag, name, text and attributes, the tags of its ancestors, a selected
// attribute and the text of the last error.
//
// The document lives in libxml2. Nodes are named the way the statistics
// files have always seen them ("#text", "#comment", "#document",
// "prefix:name"), whitespace-only text between elements is dropped on load,
// and the XML declaration is a processing instruction "xml" at the top of the
// document (read and written with Get_Header and Set_Header) that decides the
// encoding of the saved file. Loading never reads external entities or DTDs
// and never touches the network.
#include <string>
#include <vector>

typedef struct _xmlDoc xmlDoc;
typedef struct _xmlNode xmlNode;

class XML_PARSER
{
  public:
    XML_PARSER();
    virtual ~XML_PARSER();
    XML_PARSER(const XML_PARSER&) = delete;
    XML_PARSER& operator=(const XML_PARSER&) = delete;

    // Called by the walk after a load once for every node, with the cursor on it.
    virtual void On_Node_Parsed() {}

    // Loading and document.
    bool Create_Document();
    void Reset_Document();
    bool Load_From_File(const std::string& strPath);
    void Load_From_String(const std::string& strText);
    bool Save_To_File(const std::string& strPath);
    void Get_Xml_Text(std::string& strOut);
    const std::string& Get_Last_Error() const { return m_strLastError; }
    // After a load or save that failed on the file itself: the system's
    // error number; 0 when the file could be read or written.
    int Get_Last_File_Error() const { return m_nLastFileError; }
    // After a load that failed on the file's text: the line where the parser
    // gave up; 0 when unknown.
    int Get_Last_Error_Line() const { return m_nLastErrorLine; }

    // Cursor queries.
    const std::string& Get_Current_Tag() const { return m_strCurrentTag; }
    const std::string& Get_Current_Name() const { return m_strCurrentName; }
    bool Is_Current_Tag(const std::string& strTag) const { return m_strCurrentTag == strTag; }
    bool Is_Text_Node() const { return m_strCurrentTag == "<#TEXT#>"; }
    bool Is_CData_Node() const { return m_strCurrentTag == "<#CDATA#>"; }
    bool Is_Top_Level() const { return m_strAncestorPath.empty(); }
    bool Is_Path_Ending_With(const std::string& strTags) const;

    // Navigation.
    void Go_Root();
    bool Go_First_Child();
    bool Go_Parent();
    bool Go_Next_Sibling();
    bool Go_Previous_Sibling();
    bool Go_Child_Named(const std::string& strName);
    bool Go_Ancestor_Named(const std::string& strName);
    bool Go_Next_Sibling_Named(const std::string& strName);
    bool Go_Previous_Sibling_Named(const std::string& strName);
    bool Find_Descendant(const std::string& strName);

    // Attributes.
    int Get_Attribute_Count();
    const std::string& Get_Attribute_Name(int nIndex);
    const std::string& Get_Attribute_Value(int nIndex);
    bool Find_Attribute(const std::string& strName);
    const std::string& Get_Attribute_Value();
    bool Set_Attribute(const std::string& strName, const std::string& strValue);
    bool Remove_Attribute(const std::string& strName);

    // Adding nodes; the new node becomes the current one.
    bool Add_NodeLastChild(const std::string& strName);
    bool Add_NodeFirstChild(const std::string& strName);
    bool Add_NodeBefore(const std::string& strName);
    bool Add_NodeAfter(const std::string& strName);
    bool Add_CDataLastChild(const std::string& strText);
    bool Add_CDataFirstChild(const std::string& strText);
    bool Add_CDataBefore(const std::string& strText);
    bool Add_CDataAfter(const std::string& strText);

    // Removing nodes.
    bool Remove_Current_Node();
    bool Remove_Child_Named(const std::string& strName);

    // Texts.
    const std::string& Get_TextValue();
    bool Set_TextValue(const std::string& strText);

    // Pseudo-attributes of a leading processing instruction (the declaration).
    bool Get_Header(const std::string& strTarget, const std::string& strName, std::string& strValue);
    bool Set_Header(const std::string& strTarget, const std::string& strName, const std::string& strValue);

  private:
    enum class NodeKind
    {
        None,
        Text,
        CData,
        ProcessingInstruction,
        Element
    };

    static NodeKind _node_kind(const xmlNode* pNode);
    void _read_node_info(xmlNode* pNode);
    void _read_attributes();
    void _path_push(const std::string& strTag);
    void _path_pop();
    void _parse_node(xmlNode* pNode);
    bool _find_descendant(const std::string& strName);
    enum class Place
    {
        LastChild,
        FirstChild,
        Before,
        After
    };
    xmlNode* _new_node(bool bCData, const std::string& strName);
    // A new element named strValue, or a CDATA section holding it, at the
    // place given; it becomes the current node.
    bool _add_new(bool bCData, const std::string& strValue, Place where, const char* pszTopLevelError);
    bool _add_lastchild(xmlNode* pNew);
    bool _add_firstchild(xmlNode* pNew);
    bool _add_sibling(xmlNode* pNew, bool bAfter, const char* pszTopLevelError);
    bool _go_sibling(bool bNext);
    bool _go_sibling_named(const std::string& strName, bool bNext);
    const std::string& _attribute_at(const std::vector<std::string>& astr, int nIndex, const char* pszError);
    void _become_current(xmlNode* pNode);
    void _free_document();
    bool _serialize(const char* pszEncoding, bool bIndent, std::string& strOut);

    std::string m_strCurrentTag;
    std::string m_strCurrentName;
    std::string m_strAncestorPath;
    std::string m_strTextValue;
    xmlDoc* m_pDocument = nullptr;
    xmlNode* m_pRoot = nullptr;
    xmlNode* m_pCurrent = nullptr;
    std::string m_strLastError;
    int m_nLastFileError = 0;
    int m_nLastErrorLine = 0;
    const std::string m_strSuccess = "Success";
    const std::string m_strEmpty;
    std::vector<std::string> m_astrAttrNames;
    std::vector<std::string> m_astrAttrValues;
    int m_nCurrentAttribute = -1;
    // The element whose attributes the lists will hold once they are first
    // asked for: the searches read many elements whose attributes nobody asks about.
    xmlNode* m_pAttrPending = nullptr;
};
