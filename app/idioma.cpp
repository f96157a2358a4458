/*
 * Keeps the main window's texts in Spanish and English and applies one set at a time. SetSpanish
 * and SetEnglish pass a Texts table to Apply. Apply sets the captions of the window's info and
 * language labels, the immunize button and the remove link, gives the logo link its screen-reader
 * name, and rebuilds the three strings in the shared Messages record. Apply reaches the window
 * through frmindex::Instance, so it can run only while that window exists.
 */
#include "app/idioma.h"

#include "app/frmindex.h"

namespace kv {

// Filled in only by Apply, and rewritten in full each time; until a language has been applied
// once, its three strings are empty.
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
  // Apply sets this only as the logo link's accessible name, so the link's visible caption is left
  // as it is.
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

// Each joined text starts from a wchar_t pointer, and adding kCrLf (a std::wstring) first is what
// turns the sum into a std::wstring. Two kCrLf in a row leave a blank line between parts; for
// example, in English Removed becomes "Immunization Deleted\r\n\r\nYour PC now is more
// vulnerable.".
void Apply(const Texts& t) {
  frmindex& f = frmindex::Instance();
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

void SetSpanish() { Apply(kSpanish); }
void SetEnglish() { Apply(kEnglish); }

}  // namespace kv
