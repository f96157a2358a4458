#include "app/texts.h"

#include "app/mainwindow.h"
#include "platform/os/backend.h"

namespace kv {

MessagesRecord Messages;

namespace {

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

Language g_language = Language::kSpanish;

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
    L"quitará el atributo oculto a %1 elemento(s)",
    L"protegerá la unidad",
    L"Podrá deshacer la reparación después.",
    L"¿Reparar %1 ahora?",
    L"No se encontró nada que reparar en %1.",
    L"%1 fue reparada: %2 elemento(s) apartados en %3, %4 visibles de nuevo.",
    L"Se deshizo la reparación %2 de %1: todo volvió a su sitio.",
    L"No hay ninguna reparación que deshacer en %1.",
    L"%1 no está protegida por Kelvane: no hay nada que quitar.",
    L"No se pudo completar la tarea en %1:",
    L"... y %1 más",
    {L"elemento oculto", L"acceso directo", L"programa disfrazado de carpeta o documento",
     L"programa oculto que inicia un acceso directo", L"nombre con caracteres invisibles", L"archivo autorun.inf",
     L"enlace (no se sigue ni se toca)", L"no se pudo leer",
     L"no es una reparación de Kelvane (en su carpeta de cuarentena)"},
    L"La reparación %2 de %1 se deshizo en parte. No se pudo devolver lo siguiente; vuelva a deshacerla cuando se "
    L"pueda:",
    L"El registro de la reparación estaba incompleto: se devolvió lo que nombra."};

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
    L"unhide %1 item(s)",
    L"protect the drive",
    L"You can undo the repair later.",
    L"Repair %1 now?",
    L"Nothing to repair was found on %1.",
    L"%1 was repaired: %2 item(s) set aside into %3, %4 unhidden.",
    L"Repair %2 of %1 was undone: everything is back as it was.",
    L"There is no repair to undo on %1.",
    L"%1 is not protected by Kelvane: nothing to remove.",
    L"The task could not be completed on %1:",
    L"... and %1 more",
    {L"hidden item", L"shortcut", L"program disguised as a folder or document", L"hidden program a shortcut starts",
     L"name with invisible characters", L"autorun.inf file", L"link (never followed or changed)", L"could not be read",
     L"not a repair Kelvane made (in its quarantine folder)"},
    L"Repair %2 of %1 was undone in part. These could not be given back; undo it again once they can be:",
    L"The repair's journal was cut short: what it names was given back."};

void Apply(const Texts& t, Language language) {
  g_language = language;
  MainWindow& f = MainWindow::Instance();
  f.form().window().SetSystemMenuItem(kDrivesMenuItem, DrivesTextsIn(language).menuItem);
  f.lbl_info->SetCaption(t.welcome + kCrLf + kCrLf + kWarningEs);
  f.cmd_autorun->SetCaption(t.immunize);
  f.lbl_autorun_no->SetCaption(t.remove);
  f.lbl_idioma->SetCaption(t.language);
  f.lbl_link->SetAccessibleName(t.homePage);
  Messages.Applied = t.successHeading + kCrLf + kCrLf + kSuccessEs + kCrLf + kCrLf + kQuestionEs;
  Messages.Failed = t.failed;
  Messages.Removed = t.removedHeading + kCrLf + kCrLf + t.removedParagraph;
}

}  // namespace

void SetSpanish() { Apply(kSpanish, Language::kSpanish); }
void SetEnglish() { Apply(kEnglish, Language::kEnglish); }

Language CurrentLanguage() { return g_language; }

Language DisplayLanguage() {
  constexpr uint16_t kLangSpanish = 0x0A;
  return (backend::DisplayLanguage() & 0x3FF) == kLangSpanish ? Language::kSpanish : Language::kEnglish;
}

const DrivesTexts& DrivesTextsIn(Language language) {
  return language == Language::kSpanish ? kDrivesSpanish : kDrivesEnglish;
}

}  // namespace kv
