// Command ids and resource numbers of the desktop program, in one place.
// The numbers are the program's own (menus, bars and the profile refer to them); every source of a
// command (menu, shortcut, toolbar, operations bar, context menu, bar button) sends one of these ids.
#pragma once

#include <array>

// ---- Framework commands ------------------------------------------------------------------------
inline constexpr int ID_FILE_NEW = 57600;
inline constexpr int ID_FILE_OPEN = 57601;
inline constexpr int ID_FILE_SAVE = 57603;
inline constexpr int ID_FILE_MRU_FILE1 = 57616; // recent-file entries 57616..57619
inline constexpr int ID_FILE_MRU_FILE4 = 57619;
inline constexpr int ID_EDIT_COPY = 57634;
inline constexpr int ID_EDIT_CUT = 57635;
inline constexpr int ID_EDIT_PASTE = 57637;
inline constexpr int ID_EDIT_UNDO = 57643;
inline constexpr int ID_APP_ABOUT = 57664;
inline constexpr int ID_APP_EXIT = 57665;
inline constexpr int ID_NEXT_PANE = 57680;
inline constexpr int ID_PREV_PANE = 57681;
inline constexpr int ID_VIEW_TOOLBAR = 59392;
inline constexpr int ID_VIEW_STATUS_BAR = 59393;

// Layout of the contents list (also the toolbar's four view buttons).
inline constexpr int ID_VIEW_SMALLICON = 59408;
inline constexpr int ID_VIEW_LARGEICON = 59409;
inline constexpr int ID_VIEW_LIST = 59410;
inline constexpr int ID_VIEW_DETAILS = 59411;

// ---- Program commands --------------------------------------------------------------------------
inline constexpr int ID_VIEW_TREEINFOBAR = 32771;
inline constexpr int ID_TOOLS_DOWNLOADTIME = 32772; // "Rare ve vez": download-time calculator
inline constexpr int ID_TOOLS_BACKUPFOLDER = 32773;
inline constexpr int ID_FILE_CLOSEARCHIVE = 32774;
inline constexpr int ID_ACTION_ADD = 32777;
inline constexpr int ID_HELP_FILE = 32778;
inline constexpr int ID_ACTION_TEST = 32780;
inline constexpr int ID_FILE_CREATE = 32782;     // shown, always disabled, no handler
inline constexpr int ID_SELECT_ALL = 32792;
inline constexpr int ID_UNSELECT_ALL = 32793;
inline constexpr int ID_SELECT_INVERSE = 32794;
inline constexpr int ID_TOOLS_CREATESFX = 32809;
inline constexpr int ID_FILE_PROPERTIES = 32810; // shown, always disabled, no handler
inline constexpr int ID_FILE_COPYARCHIVE = 32813;
inline constexpr int ID_FILE_MOVEARCHIVE = 32814;
inline constexpr int ID_FILE_RENAMEARCHIVE = 32815;
inline constexpr int ID_FILE_DELETEARCHIVE = 32816;
inline constexpr int ID_EXPORT_HTML = 32820;
inline constexpr int ID_ACTION_QUICKVIEW = 32822;
inline constexpr int ID_ACTION_DELETE = 32823;
inline constexpr int ID_ACTION_EXTRACT = 32824;
inline constexpr int ID_ACTION_PROPERTIES = 32826;
inline constexpr int ID_FILE_NAMEENCODING = 32840; // reopen the archive with a chosen character set for names
inline constexpr int ID_ACTION_OPEN = 32841;       // the selected file with the desktop's application
inline constexpr int ID_ACTION_OPENWITH = 32842;   // the selected file with a program the user names
inline constexpr int ID_VIEW_SPLASH = 32843;       // the splash at start-up on or off, kept in the settings
inline constexpr int ID_VIEW_PARENTFOLDER = 32845; // the folder above the one shown (Backspace, Alt+Up)
inline constexpr int ID_VIEW_FIND = 32846;         // the filter above the contents list
inline constexpr int ID_FILE_CONVERTTOZIP = 32847; // the open archive written into a new ZIP archive

// Operations bar's own commands (in no menu).
inline constexpr int ID_FAVORITES = 5600;
inline constexpr int ID_ADD_TO_FAVORITES = 5601;

// TreeInfo bar buttons, passed on by the frame to the bar.
inline constexpr int ID_FOLDER_PROPERTIES = 818;
inline constexpr int ID_SAVE_COMMENTS = 819;

// The commands that need an open archive: one enabling rule serves all of them.
inline constexpr std::array<int, 14> kArchiveCommandIds = {
    ID_FILE_CLOSEARCHIVE, ID_ACTION_ADD,        ID_ACTION_TEST,        ID_TOOLS_CREATESFX, ID_FILE_COPYARCHIVE,
    ID_FILE_MOVEARCHIVE,  ID_FILE_RENAMEARCHIVE, ID_FILE_DELETEARCHIVE, ID_EXPORT_HTML,     ID_ACTION_QUICKVIEW,
    ID_ACTION_DELETE,     ID_ACTION_EXTRACT,     ID_ACTION_PROPERTIES,  ID_FILE_CONVERTTOZIP,
};

inline constexpr bool IsArchiveCommand(int id)
{
    for (int c : kArchiveCommandIds)
        if (c == id)
            return true;
    return false;
}

// The commands that write the open archive (a self-extractor is made from its ZIP bytes): an archive that
// is only read (another format than ZIP) has them disabled.
inline constexpr std::array<int, 3> kChangingCommandIds = {ID_ACTION_ADD, ID_ACTION_DELETE, ID_TOOLS_CREATESFX};

inline constexpr bool ChangesArchive(int id)
{
    for (int c : kChangingCommandIds)
        if (c == id)
            return true;
    return false;
}

// ---- Resources ---------------------------------------------------------------------------------
inline constexpr int IDR_MAINFRAME = 128;        // menu 128, toolbar 128, accelerators 128, icon 128, string 128
inline constexpr int IDR_POPUP_CONTENTS = 132;   // context menu of the contents list
inline constexpr int IDR_POPUP_FOLDERTREE = 133; // context menu of the folder tree
inline constexpr int IDR_POPUP_CREATE = 135;     // "Create new Zip File" (not shown anywhere)
inline constexpr int IDB_TOOLBAR = 128;          // seven 16 x 15 toolbar images
inline constexpr int IDB_TREEINFO_STRIP = 130;   // explorer mini tool bar images
inline constexpr int IDB_TREEINFO_TABS = 131;    // tab and tree images, four 16 x 16
inline constexpr int IDB_OPERATIONS = 159;       // 384 x 32 strip of the operations bar
inline constexpr int IDB_SPLASH = 170;           // 520 x 317
inline constexpr int IDD_ABOUTBOX = 100;
inline constexpr int IDC_ABOUT_LINK = 1065;
inline constexpr int IDI_FLAT_OK = 141;
inline constexpr int IDI_FLAT_CANCEL = 172;

// Column header strings of the contents list.
inline constexpr int IDS_COLUMN_FIRST = 101; // "FILE NAME" .. "COMMENTS" = 101..109

// Child window ids.
inline constexpr int IDW_TREEINFO_BAR = 2454;
inline constexpr int IDW_TREEINFO_TABS = 39321;
inline constexpr int IDW_TREEINFO_PAGE = 124;
inline constexpr int IDW_COMMENT_EDITOR = 2323;
inline constexpr int IDW_FOLDER_TREE = 1274;

// Timers.
inline constexpr int SPLASH_DURATION_MS = 3000;
inline constexpr int LINKLABEL_HOVER_TIMER_MS = 100;
