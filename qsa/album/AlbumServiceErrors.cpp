/*
 * Looks up the German text of a service error id by binary search in a constant table. The search
 * relies on the rows being in ascending order, which is checked when the code is compiled, so
 * nothing has to be set up or locked at run time. CRkAlbumTransport uses the text as the fallback
 * when an error answer brings none of its own.
 */
#include "qsa/album/AlbumServiceErrors.h"

#include <algorithm>
#include <iterator>

namespace {

// One row of the table. The text points to a string literal, so it lives as long as the process
// and is not to be freed by anyone who receives it.
struct TServiceError {
  DWORD id;
  const WCHAR* text;
};

// Sorted by id.
constexpr TServiceError kServiceErrors[] = {
    {10000, u"Schwerer Fehler im ZEM-System"},
    {10001, u"Falscher Anfragetype an XML-API"},
    {10002, u"Fehler beim Lesen des XML-Dokumentes"},
    {10003, u"Fehler in der Struktur des XML-Dokumentes"},
    {10004, u"Service/Aktion wird nicht unterstützt"},
    {10005, u"Authentifikation erforderlich"},
    {10006, u"Login fehlgeschlagen"},
    {10007, u"Album nicht gefunden"},
    {10008, u"Folder nicht gefunden"},
    {10009, u"Media nicht gefunden"},
    {10010, u"Mediadatei nicht gefunden"},
    {10011, u"Öffentliche Gruppe nicht gefunden"},
    {10012, u"Parameter Fehler"},
    {10013, u"Benutzer nicht gefunden"},
    {10014, u"Gruppe nicht gefunden"},
    {10015, u"Aktualisierung der Session fehlgeschlagen"},
    {10016, u"Benutzer hat LOCKED Status"},
    {10018, u"Retail-ID wird benötigt"},
    {10019, u"Falsche Retail-ID"},
    {10020, u"E-Mail noch nicht bestätigt"},
    {10021, u"Kann die Benutzterdaten nicht löschen"},
    {10023, u"Media nicht im angegeben Album vorhanden"},
    {10024, u"Media nicht in Inbox vorhanden"},
    {10025, u"Freundgruppe nicht vorhanden"},
    {10026, u"Freund nicht gefunden"},
    {10027, u"Freund ist bereits der Gruppe zugeordnet"},
    {10028, u"Freund ist nicht der Gruppe zugeordnet"},
    {10029, u"Kann Album nicht löschen"},
    {10030, u"Kann Ordner nicht löschen"},
    {10031, u"Ordner ist Defaultordner"},
    {10032, u"Kann den Bestättigungscode nicht finden"},
    {10033, u"Account bereits bestättigt"},
    {10034, u"Unbekannter Dateityp"},
    {10035, u"Fehler beim Hochladen einer Datei"},
    {10036, u"Kein space ticket mehr vorhanden"},
    {10037, u"Kein traffic ticket mehr vorhanden"},
    {10038, u"Kein Zugriff über Mobile"},
    {10039, u"Zu viele Retail Clients"},
    {10040, u"Benutzer hat DELETED Status"},
    {10041, u"Keine Zugriffsrechte"},
    {10042, u"Kann Benutzerdatan nicht finden"},
    {10043, u"Kann Benutzeradressdaten nicht finden"},
    {10044, u"Template nicht gefunden"},
    {10045, u"E-Card nicht gefunden"},
    {10046, u"Flasche E-Mail-Adresse"},
    {10047, u"Subdomain/Folder Fehler"},
    {10048, u"Account nicht aktiviert"},
    {10049, u"Loginname ist nicht frei"},
    {10050, u"Loginname kann z.z. nicht geändert werden"},
    {10051, u"Freund mit dieser Email Adresse existiert bereits"},
    {10052, u"Retail bereits für anderes Free-Album verwendet"},
    {10053, u"Subdomain/Folder ist nicht frei"},
    {10054, u"Benutzer kann Subdomain/Folder nicht ändern"},
    {10055, u"Kann Kontodaten nicht finden"},
    {10056, u"Kann den Code nicht finden"},
    {10057, u"Zusatzpaket bereits aktiviert"},
    {10058, u"Kann Ticket nicht finden"},
    {10059, u"Hochgeladene Datei zu klein"},
    {10061, u"Sprache nicht gefunden"},
    {10062, u"Media-Pool nicht gefunden"},
    {10063, u"Kann aktiviertes Media-Pool nicht löschen"},
    {10064, u"Kann benutztes Media-Pool nicht löschen"},
    {10065, u"Media-Pool Fehler"},
    {10066, u"Inkorrekter Mandant"},
    {10067, u"Kein Gratis-Benutzer"},
};

// A row inserted out of order stops the build here; without this check the binary search could
// miss rows that are present. Equal neighbours pass the check, and a lookup would then return only
// the first of them.
static_assert(std::is_sorted(std::begin(kServiceErrors), std::end(kServiceErrors),
                             [](const TServiceError& a, const TServiceError& b) { return a.id < b.id; }));

}  // namespace

const WCHAR* FindAlbumServiceErrorText(DWORD id) {
  // Finds the first row whose id is not below the wanted one. The comparison takes a row and a
  // bare number, so no dummy row has to be made for the search.
  const auto found = std::lower_bound(std::begin(kServiceErrors), std::end(kServiceErrors), id,
                                      [](const TServiceError& row, DWORD wanted) { return row.id < wanted; });
  // The row found may belong to a higher id, as the table has gaps: 10017 lands on 10018 and gives
  // null. An id above the last row, such as 10068, lands on the end, which has to be tested before
  // the row is read.
  return found != std::end(kServiceErrors) && found->id == id ? found->text : nullptr;
}

// Taken from the array itself, so it follows when rows are added: 10000 to 10067 without 10017,
// 10022 and 10060 makes 65.
int AlbumServiceErrorCount() { return static_cast<int>(std::size(kServiceErrors)); }
