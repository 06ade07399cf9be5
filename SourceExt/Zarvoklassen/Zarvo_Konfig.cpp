/*
 * Loads configuration variables from an XML file and saves them back. Lade remembers the path in
 * g_KonfigPfad and sets each registered variable named in a var element. If a file exists there
 * but does not read or parse, dateiBeschaedigt is set. The next Speichere then first moves that
 * file to a numbered name and writes each variable flagged GESPEICHERT through SpeichereAtomar.
 */
#include "Zarvo_Konfig.h"

#include <cstdio>
#include <string>

#include <tinyxml.h>

#include "TDateiSystem.h"
#include "Zarvo_Hilfsfunktionen.h"
#include "Zarvo_Start.h"
#include "Zarvo_Variable.h"

namespace {
// The file at the configuration path did not load; the first save moves it aside.
bool dateiBeschaedigt = false;
}  // namespace

void Zarvo_Konfig::Lade(const std::filesystem::path& verzeichnis, const char* dateiName) {
  g_KonfigPfad = verzeichnis / dateiName;
  std::string inhalt;
  TiXmlDocument dokument;
  if (!TDateiSystem::LiesInhalt(g_KonfigPfad, inhalt) || !LiesDokument(inhalt, dokument)) {
    g_Log.Schreibe("?Keine Konfig-Datei gefunden, benutze Standardwerte.");
    // A missing file only means defaults are used. Something at the path that did not read or
    // parse is moved aside on the next save.
    dateiBeschaedigt = TDateiSystem::Existiert(g_KonfigPfad);
    return;
  }
  // A file that parses but has no root element with a var child also counts as damaged.
  dateiBeschaedigt = !FuelleAus(dokument);
}

bool Zarvo_Konfig::LiesDokument(std::string_view text, TiXmlDocument& dokument) {
  return ParseXmlBegrenzt(text, dokument, MAX_ELEMENTE);
}

bool Zarvo_Konfig::FuelleAus(const TiXmlDocument& dokument) {
  const TiXmlElement* wurzel = dokument.FirstChildElement();
  if (wurzel == nullptr || wurzel->FirstChildElement("var") == nullptr) {
    g_Log.Schreibe("?Konfig-Datei fehlerhaft, benutze Standardwerte.");
    return false;
  }
  for (const TiXmlElement* var = wurzel->FirstChildElement("var"); var != nullptr;
       var = var->NextSiblingElement("var")) {
    const char* name = var->Attribute("name");
    const char* wert = var->Attribute("wert");
    // A var without both attributes, or one naming no registered variable, is skipped.
    if (name == nullptr || wert == nullptr) continue;
    if (Zarvo_Variable* variable = Zarvo_Variable::Finde(name)) {
      variable->SetzeText(wert);
    }
  }
  return true;
}

bool Zarvo_Konfig::Speichere() {
  // While the damaged file cannot be moved aside nothing is written, so it is never overwritten.
  if (dateiBeschaedigt && !LegeBeschaedigteDateiBeiseite()) return false;
  TiXmlDocument dokument;
  dokument.LinkEndChild(new TiXmlDeclaration("1.0", "", ""));
  // LinkEndChild hands each new node to TinyXML, which deletes it with the document.
  auto* wurzel = new TiXmlElement("config");
  dokument.LinkEndChild(wurzel);
  if (const auto* register_ = Zarvo_Variable::Register()) {
    for (const auto& [name, variable] : *register_) {
      if ((variable->flags & Zarvo_Variable::GESPEICHERT) == 0) continue;
      auto* var = new TiXmlElement("var");
      var->SetAttribute("name", name);
      var->SetAttribute("wert", variable->text);
      wurzel->LinkEndChild(var);
    }
  }
  const auto drucke = [&](FILE* strom) {
    dokument.Print(strom);
    // The stream's error flag decides whether the print counts as written.
    return std::ferror(strom) == 0;
  };
  if (TDateiSystem::SpeichereAtomar(g_KonfigPfad, drucke)) return true;
  g_Log.Schreibe("!Zarvo_Konfig::Speichere(): '%s' konnte nicht sicher gespeichert werden.", g_KonfigPfad.string().c_str());
  return false;
}

// The damaged file goes to the first free name of "spiel.cfg.beschaedigt", "...beschaedigt2" up to
// "...beschaedigt100" before the defaults take its place.
bool Zarvo_Konfig::LegeBeschaedigteDateiBeiseite() {
  std::filesystem::path ziel;
  if (!TDateiSystem::LegeBeiseite(g_KonfigPfad, ".beschaedigt", ziel)) {
    g_Log.Schreibe("!Zarvo_Konfig::Speichere(): die fehlerhafte Datei '%s' konnte nicht beiseitegelegt werden (%s); "
                   "nichts wurde gespeichert.",
                   g_KonfigPfad.string().c_str(), ziel.empty() ? "kein freier Name" : ziel.string().c_str());
    return false;
  }
  // The flag is cleared only after a successful move, so a failed one is retried on the next save.
  dateiBeschaedigt = false;
  if (!ziel.empty()) g_Log.Schreibe("?Zarvo_Konfig::Speichere(): die fehlerhafte Datei bleibt als '%s' erhalten.", ziel.string().c_str());
  return true;
}
