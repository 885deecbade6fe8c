// The string table of the tutor page, the list editor and the list files.
#include "utility/StringTableRegistration.h"

namespace {

// Maps numeric ids to the wide-character texts of the tutor page, list editor and list-file
// import: messages, confirmations, dialog headings, a file dialog filter and tooltip texts.
// Entries holding %s or %d are printf-style formats, so whoever formats them must pass arguments
// of matching type and count, in the order the text uses them; changing a placeholder means
// changing every use of that id. Tooltip entries put a short label after [H] and a sentence after
// [D]. The filter in 30102 alternates descriptions and patterns separated by '|' and ends with a
// '|'. The anonymous namespace keeps the table out of every other file's reach by name.
const StringTableEntry kStrings[] = {
    {30102, L"Text File ( Tab separated ) (*.txt)|*.txt|CSV File ( Comma separated ) (*.csv)|*.csv|"},
    {31038, L"Are you sure to delete following vocabulary list?\n%s"},
    {31042, L"Failed to delete vocabulary list (%s)."},
    {31043, L"Vocabulary list (%s) has been deleted successfully."},
    {31056, L"Accessed"},
    {31057, L"Memorized"},
    {31071, L"Entered"},
    {31079, L"Please select a vocabulary list to continue."},
    {31106, L"Please enter a valid vocabulary list name."},
    {31130, L"Not Memorized"},
    {31133, L"Are you sure to delete (%d) vocabulary lists."},
    {31134, L"(%d) vocabulary lists has been deleted successfully."},
    {31135, L"Failed to delete (%d) vocabulary lists."},
    {31152, L"Failed to connect with server. Please check your internet connection and retry."},
    {31161, L"Edit your vocabulary list."},
    {31162, L"Change, add or remove words and meanings, then save the list."},
    {31163, L"Import your vocabulary list."},
    {31164, L"Check the words read from the file, choose a name and save the list."},
    {31165, L"Create a new vocabulary list."},
    {31166, L"Name the list, add words with their meanings and save it."},
    {31250, L"Synchronization process has been aborted."},
    {31251, L"Synchronization process has been completed successfully."},
    {31252, L"Synchronization process has failed."},
    // The link table has no address of the synchronisation service.
    {31253, L"Synchronization is not set up: no address of the synchronization service is configured (link 58 in UrlFile.xml)."},
    {31274, L"Invalid e-mail address or password."},
    {31291, L"[H]Sync[D]Synchronizes your vocabulary lists with your online account."},
    {31292, L"[H]Import[D]Reads a vocabulary list from a text or CSV file."},
    {31293, L"[H]Export[D]Writes the selected vocabulary list to a text or CSV file."},
    {31294, L"[H]Create[D]Creates a new vocabulary list."},
    {31295, L"[H]Edit[D]Changes the words of the selected vocabulary list."},
    {31296, L"[H]Delete[D]Deletes the selected vocabulary lists."},
    {31297, L"[H]Learn[D]Shows the words of the selected lists to learn them."},
    {31298, L"[H]Quiz[D]Asks the words of the selected lists."},
    {31299, L"[H]All words[D]Trains every word of the selected lists."},
    {31300, L"[H]Train all words[D]Trains only the words of the chosen status and period."},
    {31301, L"[H]Between[D]Words of the period between two dates."},
    {31302, L"[H]Status[D]The status of the words to train."},
    {31303, L"[H]Start date[D]The first day of the period."},
    {31304, L"[H]End date[D]The last day of the period."},
    {31305, L"[H]Months[D]Words of the previous months."},
    {31306, L"[H]Months[D]The number of months."},
    {31307, L"[H]Days[D]Words of the previous days."},
    {31308, L"[H]Days[D]The number of days."},
    {31309, L"[H]Vocabulary List Name[D]Enter your vocabulary list name."},
    {31310, L"[H]Word Language[D]Select language for words."},
    {31311, L"[H]Meaning Language[D]Select language for meanings."},
    {31312, L"[H]Add[D]Adds new row that you can modify for word and meaning."},
    {31313, L"[H]Remove[D]Removes an existing word and meaning from the vocabulary list."},
    {31314, L"[H]Save[D]Saves the changes that you have done for the vocabulary list."},
    {31315, L"[H]Close[D]Closes the dialog to go back to the main window."},
    {31352, L"You can only see the words of this vocabulary list. If you want to edit this vocabulary list, please "
            L"make a copy using Export and Import function."},
    {31353, L"Do you want to save changes to (%s) vocabulary list?"},
    {31890, L"Line %d of the file (%s) is longer than %d bytes. The file was not imported."},
    {31891, L"Line %d of the file (%s) opens a quotation mark (\") that is not closed. The file was not imported."},
    {31892, L"The file (%s) is not a text file: %d of its lines hold bytes that are not text (zero bytes, control "
            L"characters), the first of them line %d. The file was not imported."},
    {31893, L"The rows of the file (%s) from line %d on do not fit into the %d MB that an import may take. The file "
            L"was not imported."},
    {31894, L"Lines left out of the file (%s) because they hold bytes that are not text (a zero byte, a control "
            L"character or a byte that is not UTF-8): %s."},
    {31895, L"%s and %d more"},
    {31896, L"Lines of the file (%s) read in the ANSI code page (Windows-1252), because they hold bytes that are not "
            L"UTF-8 while other lines of the file are UTF-8; please check them: %s."},
    {31897, L"The file (%s) is not a regular file (but a pipe, a device, a socket or a folder) and was not read. The "
            L"file was not imported."},
    {31991, L"The file holds no word and meaning to import; nothing was imported.\n%s"},
    // The name of new rows that the program's end stores without a name.
    {31992, L"Unnamed list"},
};
// This object exists only for what its constructor does with the table; no code in this file reads
// it again, so the strings reach the rest of the program only through this registration. Being a
// namespace-scope object with a constructor, it is initialised during static initialisation,
// before main in usual builds. The order of that step against static objects in other source files
// is unspecified, so code that looks up these ids while other files' statics are being built
// cannot count on the strings being registered yet.
const CStringTableRegistration kStringsRegistration(kStrings);

} // namespace
