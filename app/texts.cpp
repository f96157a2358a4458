/*
 * Holds the main window's two text sets and the drives window's two text tables, and switches
 * between languages. SetSpanish and SetEnglish are called on flag clicks, and SetSpanish also runs
 * from Form_Load at creation. Both pass a Texts set to Apply, which records the language, relabels
 * the drives item in the system menu and the main window's controls, and rebuilds the Messages
 * strings that other code shows. CurrentLanguage returns the last language applied,
 * DisplayLanguage derives one from Windows' display language, and DrivesTextsIn hands out the
 * matching drives table. Messages and g_language are written here only by Apply, which needs the
 * MainWindow to exist.
 */
#include "app/texts.h"

#include "app/mainwindow.h"
#include "platform/os/backend.h"

namespace kv {

// Rewritten in full by each Apply, so readers always get the texts of the last language chosen;
// before the first Apply, its strings are empty.
MessagesRecord Messages;

namespace {

// Two of these in a row make the blank line that Apply puts between the parts of a joined text.
const std::wstring kCrLf = L"\r\n";

const wchar_t kWelcomeEs[] =
    L"Bienvenido a Kelvane , esta herramienta le ayudara a vacunar su PC contra futuras infecciones de virus, que se "
    L"propagan a través de dispositivos de almacenamiento portátiles como memorias USB (pendrives), mp3, mp4, iPod, "
    L"Memorias M2, CDS, DVDs y mucho mas.";
const wchar_t kWelcomeEn[] =
    L"Welcome Kelvane , this tool will help immunize your PC versus future virus infections,     that spread through "
    L"storage devices such as laptops also pendrives, mp3, mp4, iPod, Memorias M2, CDS, DVDs and more.";
// No English version of the warning, the success paragraph and the question exists.
const wchar_t kWarningEs[] =
    L"Esta herramienta detendrá la ejecución de virus o programas no deseados pero también puede causar que programas "
    L"portables o instalaciones automáticas desde CD no funcionen, por favor úselo bajo su propio riesgo, de todas "
    L"formas Kelvane puede dejar su sistema como estaba antes.";
const wchar_t kSuccessEs[] =
    L"Ahora su sistema no ejecutara mas los virus que traten de ejecutarse automáticamente desde un dispositivo de "
    L"almacenamiento extraíble, pero es recomendable contar con un buen antivirus residente y la protección de Tavro "
    L"Antivirus que esta diseñado especialmente para los virus USB.";
const wchar_t kQuestionEs[] = L"¿ Desea visitar la pagina Web de Tavro Antivirus ?";

struct Texts {
  const wchar_t* welcome;
  const wchar_t* immunize;
  const wchar_t* remove;
  const wchar_t* language;
  const wchar_t* successHeading;
  const wchar_t* failed;
  const wchar_t* removedHeading;
  const wchar_t* removedParagraph;
  const wchar_t* homePage;  // what screen readers call the logo area
};

// The rows follow Texts' member order: welcome, the immunize caption, the remove link, the
// language label, then the message parts and the logo's name. Two swapped rows would still
// compile, so the order has to be kept by hand.
constexpr Texts kSpanish = {kWelcomeEs,
                            L"Vacunar PC",
                            L"Eliminar Vacuna",
                            L"Idioma",
                            L"Vacuna Aplicada Exitosamente ",
                            L"Un error ocurrió y fue imposible ejecutar la tarea señalada.",
                            L"Vacuna eliminada",
                            L"Esto puedo hacer mas vulnerable a su equipo.",
                            L"Página principal de Tavro"};

constexpr Texts kEnglish = {
    kWelcomeEn,           L"Immunize PC", L"Delete Immunization",  L"Language",
    L"Immunization Add ", L"Error",       L"Immunization Deleted", L"Your PC now is more vulnerable.",
    L"Tavro home page"};

// Starts as Spanish, which matches Form_Load applying the Spanish set. Apply overwrites it, and
// the system-menu handler reads it through CurrentLanguage to open the drives window in the same
// language.
Language g_language = Language::kSpanish;

// Rows follow DrivesTexts' member order one for one. %1, %2 and so on are numbered arguments, so
// each language may place them where its grammar needs them: in the repaired text, %5 (moved back)
// comes before %4 (unhidden), and repairCancelled uses %1 twice. A '&' marks the access key of the
// letter after it, so each language picks its own keys.
constexpr DrivesTexts kDrivesSpanish = {
    L"Unidades USB...",
    L"Kelvane - Unidades USB",
    L"&Unidades extraíbles:",
    L"Unidad",
    L"Etiqueta",
    L"Sistema de archivos",
    L"Estado",
    L"protegida",
    L"no protegida",
    L"autorun.inf",
    L"protegida por otra herramienta",
    L"necesita reparación",
    L"sin medio",
    L"comprobando...",
    L"&Proteger",
    L"&Desproteger",
    L"&Comprobar y reparar...",
    L"Deshacer última &reparación",
    L"Cerrar",
    L"Kelvane encontró en %1:",
    L"Al reparar, Kelvane:",
    L"apartará %1 elemento(s) en %2 (no borra nada)",
    L"devolverá %1 de sus archivos a la raíz",
    L"quitará el atributo oculto a %1 elemento(s)",
    L"protegerá la unidad",
    L"Podrá deshacerla después con «Deshacer última reparación»: todo volverá a estar como estaba.",
    L"¿Reparar %1 ahora?",
    L"No se encontró nada que reparar en %1.",
    L"%1 fue reparada: %2 elemento(s) apartados en %3, %5 devueltos a la raíz, %4 visibles de nuevo. «Deshacer "
    L"última reparación» lo devuelve todo como estaba.",
    L"Se deshizo la reparación %2 de %1: todo volvió a su sitio.",
    L"No hay ninguna reparación que deshacer en %1.",
    L"%1 no está protegida por Kelvane: no hay nada que quitar.",
    L"No se pudo completar la tarea en %1",
    L"... y %1 más",
    {L"elemento oculto", L"acceso directo", L"programa disfrazado de carpeta o documento",
     L"programa oculto que inicia un acceso directo", L"nombre con caracteres invisibles", L"archivo autorun.inf",
     L"enlace (no se sigue ni se toca)", L"no se pudo leer",
     L"no es una reparación de Kelvane (en su carpeta de cuarentena)", L"carpeta del gusano",
     L"carpeta oculta con sus archivos", L"archivo suyo en la carpeta oculta", L"archivo del gusano"},
    L"La reparación %2 de %1 se deshizo en parte. No se pudo devolver lo siguiente; vuelva a deshacerla cuando se "
    L"pueda:",
    L"El registro de la reparación estaba incompleto: se devolvió lo que nombra.",
    {L"oculto",
     L"su nombre tiene caracteres invisibles o de dirección",
     L"un archivo autorun.inf",
     L"un archivo autorun.inf que inicia un programa",
     L"un archivo autorun.inf que no se pudo leer",
     L"no se pudo leer como acceso directo",
     L"abre un documento o una carpeta",
     L"ejecuta un programa y tiene el nombre de un elemento oculto",
     L"ejecuta un programa del elemento oculto %1",
     L"ejecuta un intérprete de comandos o de scripts con argumentos",
     L"ejecuta un programa (se pidieron todos los accesos directos)",
     L"ejecuta un programa; se deja como está",
     L"un programa cuyo nombre tiene caracteres invisibles o de dirección",
     L"un programa con el nombre de la carpeta oculta %1",
     L"un programa con nombre de documento .%1",
     L"no se pudo examinar",
     L"un enlace o una unión: nunca se sigue",
     L"un programa oculto que inicia el acceso directo %1",
     L"en la carpeta de cuarentena, pero no es una reparación de Kelvane: se deja como está",
     L"una carpeta en la que el acceso directo %1 inicia algo",
     L"un programa o script que inicia el acceso directo %1",
     L"un acceso directo que nombra el elemento oculto %1 a su lado",
     L"una carpeta oculta de nombre invisible que guarda sus archivos",
     L"un archivo suyo en la carpeta oculta %1: vuelve a la raíz",
     L"un archivo suyo en la carpeta oculta %1: se queda ahí, la raíz ya tiene uno con su nombre",
     L"un archivo que el gusano escribe a su lado, iniciado por %1",
     L"una carpeta que no se pudo leer: se revisó el resto",
     L"más profunda de lo que Kelvane mira: no se revisó"},
    {L"No existe la unidad %1.", L"No hay ningún medio en %1.",
     L"%1 es la unidad del sistema: Kelvane solo trabaja con unidades extraíbles.",
     L"%1 no es una unidad extraíble: Kelvane solo trabaja con unidades extraíbles.",
     L"%2 es una carpeta creada por otra herramienta; Kelvane solo quita la suya.",
     L"%2 contiene otros archivos además de la marca de Kelvane; se deja como está.",
     L"%2 es un archivo o un enlace, no la carpeta de cuarentena de Kelvane; no se cambió nada.",
     L"Hay archivos o enlaces con todos los nombres que Kelvane da a su carpeta de cuarentena en %1; no se cambió "
     L"nada.",
     L"El contenido de %1 cambió desde que se comprobó; no se cambió nada. Vuelva a comprobarla.",
     L"No hay ninguna reparación %2 en %1.",
     L"El registro de la reparación %2 está dañado o fue modificado (%3); no se tocó nada."},
    {L"no es un registro de Kelvane", L"no es de esta unidad", L"no es de esta reparación",
     L"hay líneas después del final", L"línea %1"},
    {L"ya no está en la raíz", L"no está ni en %1 ni en la raíz", L"sigue en %1",
     L"su nombre está ocupado y no queda ningún nombre libre", L"ahora es %1", L"%1"},
    L"No se cambió nada en %1.",
    L"La reparación se detuvo tras %1 de %2 cambios y no pudo devolver:",
    L"Deshaga la última reparación para devolver lo que se hizo.",
    L"No se pudo devolver %1: el archivo ahora es %2.",
    L"comprobando... %1 elementos",
    L"reparando... %1 de %2 cambios",
    L"cancelando...",
    L"sin comprobar",
    L"Cancelar",
    L"Se canceló la reparación de %1: se deshicieron %2 cambio(s) ya hechos y %1 quedó como estaba.",
    L"."};

// Worded to match the Spanish table row for row, with the same placeholders. Its last row, the
// thousands separator, is ',' where Spanish uses '.', so a count of 12345 reads 12,345 here and
// 12.345 there.
constexpr DrivesTexts kDrivesEnglish = {
    L"USB drives...",
    L"Kelvane - USB drives",
    L"Removable &drives:",
    L"Drive",
    L"Label",
    L"File system",
    L"State",
    L"protected",
    L"not protected",
    L"autorun.inf",
    L"protected by another tool",
    L"needs repair",
    L"no medium",
    L"checking...",
    L"&Protect",
    L"&Unprotect",
    L"&Check and repair...",
    L"Undo last &repair",
    L"Close",
    L"On %1 Kelvane found:",
    L"Repairing will:",
    L"set aside %1 item(s) into %2 (nothing is deleted)",
    L"move %1 of your files back to the root",
    L"unhide %1 item(s)",
    L"protect the drive",
    L"You can undo it later with \"Undo last repair\": everything goes back as it was.",
    L"Repair %1 now?",
    L"Nothing to repair was found on %1.",
    L"%1 was repaired: %2 item(s) set aside into %3, %5 moved back to the root, %4 unhidden. \"Undo last "
    L"repair\" gives everything back as it was.",
    L"Repair %2 of %1 was undone: everything is back as it was.",
    L"There is no repair to undo on %1.",
    L"%1 is not protected by Kelvane: nothing to remove.",
    L"The task could not be completed on %1",
    L"... and %1 more",
    {L"hidden item", L"shortcut", L"program disguised as a folder or document", L"hidden program a shortcut starts",
     L"name with invisible characters", L"autorun.inf file", L"link (never followed or changed)", L"could not be read",
     L"not a repair Kelvane made (in its quarantine folder)", L"the worm's folder", L"hidden folder with your files",
     L"one of your files in the hidden folder", L"a file of the worm"},
    L"Repair %2 of %1 was undone in part. These could not be given back; undo it again once they can be:",
    L"The repair's journal was cut short: what it names was given back.",
    {L"hidden",
     L"its name holds direction or invisible characters",
     L"an autorun.inf file",
     L"an autorun.inf file that starts a program",
     L"an autorun.inf file that could not be read",
     L"could not be read as a shortcut",
     L"opens a document or folder",
     L"runs a program and has the name of a hidden item",
     L"runs a program in the hidden item %1",
     L"runs a command interpreter or script host with arguments",
     L"runs a program (all shortcuts asked for)",
     L"runs a program; left as it is",
     L"a program whose name holds direction or invisible characters",
     L"a program named as the hidden folder %1",
     L"a program named as a .%1 document",
     L"could not be looked at",
     L"a link or junction: never followed",
     L"a hidden program the shortcut %1 starts",
     L"in the quarantine folder but not a repair Kelvane made: left as it is",
     L"a folder the shortcut %1 starts something in",
     L"a program or script the shortcut %1 starts",
     L"a shortcut that names the hidden item %1 beside it",
     L"a hidden folder with an invisible name that holds your files",
     L"one of your files in the hidden folder %1: moved back to the root",
     L"one of your files in the hidden folder %1: left there, the root has an item of its name",
     L"a file the worm writes beside itself, started by %1",
     L"a folder that could not be listed: the rest was checked",
     L"deeper than Kelvane looks: not looked into"},
    {L"There is no drive %1.", L"%1 holds no medium.",
     L"%1 is the system drive: Kelvane works only on removable drives.",
     L"%1 is not a removable drive: Kelvane works only on removable drives.",
     L"%2 is a folder another tool made; Kelvane removes only its own.",
     L"%2 holds files besides Kelvane's marker; it is left as it is.",
     L"%2 is a file or a link, not Kelvane's quarantine folder; nothing was changed.",
     L"Files or links have taken every name Kelvane gives its quarantine folder on %1; nothing was changed.",
     L"What is on %1 changed since it was checked; nothing was changed. Check it again.",
     L"There is no repair %2 on %1.", L"The repair's journal %2 is damaged or was changed (%3); nothing was touched."},
    {L"not a Kelvane journal", L"not for this drive", L"not for this repair", L"lines after the end", L"line %1"},
    {L"it is no longer at the root", L"it is neither in %1 nor at the root", L"it is still in %1",
     L"its name is taken and no free name is left beside it", L"it is now %1", L"%1"},
    L"Nothing on %1 was changed.",
    L"The repair stopped after %1 of %2 changes and could not put back:",
    L"Undo the last repair to give back what was done.",
    L"%1 could not be put back: the file is now %2.",
    L"checking... %1 entries",
    L"repairing... %1 of %2 changes",
    L"cancelling...",
    L"not checked",
    L"Cancel",
    L"The repair of %1 was cancelled: the %2 change(s) already made were undone and %1 is as it was.",
    L","};

// A table sized by its enum that a missing row would leave short: each row must be there and worded.
template <size_t N>
constexpr bool AllWorded(const wchar_t* const (&rows)[N]) {
  // A null row is what a brace list shorter than its array leaves behind. An empty string is
  // rejected as well, so each row must hold at least one character.
  for (const wchar_t* row : rows)
    if (!row || !*row) return false;
  return true;
}

// Checks every table and the members that follow them. A row left out of the flat list leaves the
// last members null, and the checks on the trailing members, down to thousands, catch that; a row
// left out of a table leaves that table's last entry null.
constexpr bool AllWorded(const DrivesTexts& t) {
  return t.moveBack && AllWorded(t.kinds) && AllWorded(t.reasons) && AllWorded(t.refusals) &&
         AllWorded(t.journalFaults) && AllWorded(t.leftovers) && t.nothingChanged && t.stoppedAfter &&
         t.undoToGiveBack && t.notPutBack && t.checkingCount && t.repairingCount && t.cancelling && t.notChecked &&
         t.cancel && t.repairCancelled && t.thousands;
}
// Evaluated while compiling, so a drives table with a missing or empty row in a checked place
// stops the build instead of showing a blank text.
static_assert(AllWorded(kDrivesSpanish) && AllWorded(kDrivesEnglish));

// The language is recorded before the window is fetched. MainWindow::Instance raises
// kErrObjectNotSet when no window exists, so Apply works only after Create has set the instance,
// which it does before Form_Load calls SetSpanish.
void Apply(const Texts& t, Language language) {
  g_language = language;
  MainWindow& f = MainWindow::Instance();
  // Relabels the system-menu item with the chosen drives table's menuItem. This is the same id
  // that MainWindow's MenuClick handler compares against before it opens the drives window.
  f.form().window().SetSystemMenuItem(kDrivesMenuItem, DrivesTextsIn(language).menuItem);
  // The welcome text in the chosen language, a blank line, then the Spanish warning; for English
  // this is kWelcomeEn + "\r\n\r\n" + kWarningEs.
  f.lbl_info->SetCaption(t.welcome + kCrLf + kCrLf + kWarningEs);
  f.cmd_autorun->SetCaption(t.immunize);
  f.lbl_autorun_no->SetCaption(t.remove);
  f.lbl_idioma->SetCaption(t.language);
  f.lbl_link->SetAccessibleName(t.homePage);
  // Three parts joined by blank lines, with the question always last, so a success message closes
  // on the yes/no question whichever heading starts it.
  Messages.Applied = t.successHeading + kCrLf + kCrLf + kSuccessEs + kCrLf + kCrLf + kQuestionEs;
  Messages.Failed = t.failed;
  Messages.Removed = t.removedHeading + kCrLf + kCrLf + t.removedParagraph;
}

}  // namespace

// ctlButton2, the Spanish flag, clicks into SetSpanish and ctlButton1, the British flag, into
// SetEnglish; Form_Load also calls SetSpanish when the window is created.
void SetSpanish() { Apply(kSpanish, Language::kSpanish); }
void SetEnglish() { Apply(kEnglish, Language::kEnglish); }

// The last language Apply recorded, or Spanish before any Apply has run.
Language CurrentLanguage() { return g_language; }

Language DisplayLanguage() {
  constexpr uint16_t kLangSpanish = 0x0A;
  // The mask keeps the primary-language bits of a Windows language identifier, so every Spanish
  // variant matches. For example, 0x0C0A & 0x3FF = 0x0A gives Spanish, while 0x0409 & 0x3FF = 0x09
  // gives English, as does any other language.
  return (backend::DisplayLanguage() & 0x3FF) == kLangSpanish ? Language::kSpanish : Language::kEnglish;
}

// Returns a reference to a table with static storage, so callers may keep it for as long as the
// program runs; any value other than kSpanish gives the English table.
const DrivesTexts& DrivesTextsIn(Language language) {
  return language == Language::kSpanish ? kDrivesSpanish : kDrivesEnglish;
}

}  // namespace kv
