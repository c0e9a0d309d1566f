// Keys of the workstation: system database, terminal identity and profile, cash
// desk, last operator and the two point-of-sale fonts. All in the ini files.
#include <algorithm>

#include "business/config/config_clave.h"
#include "business/config/config_file.h"
#include "platform/rtl/clock.h"
#include "platform/rtl/datetime.h"

namespace {

using D = TDestinoClave;
using G = TFaseGuardado;

// True when the text has no character above the blank, which includes the empty string, since
// all_of over an empty range is true. NormalizarIdTerminal leans on that: a false answer means
// there is at least one character to look at.
bool EnBlanco(const std::string& s) {
  // Taking each character as unsigned char makes codes 0 to 32 count as blank and codes from 0x80
  // up not. With a signed char, a name made of accented letters alone would pass for blank.
  return std::all_of(s.begin(), s.end(), [](unsigned char c) { return c <= ' '; });
}

// A blank identifier, or one the system could not spell ("?..."), is "X".
void NormalizarIdTerminal(TConfigFile& c) {
  // The blank test must stay on the left of the or: it stops the evaluation for an empty
  // identifier, on which front() is undefined. An empty text and "?01" both become "X", while
  // "TPV?" stays, because just the first character is compared. Blanks around an otherwise valid
  // identifier are not trimmed. The table runs this step before the profile row, so a profile
  // without a key of its own defaults to the corrected identifier.
  if (EnBlanco(c.IdTerminal) || c.IdTerminal.front() == '?') c.IdTerminal.assign(1, 'X');
}

// Accessor for the profile code, which sits inside the record that Datos() returns. The table
// passes it to Fila, which takes the key's type as an argument, here TTipoClave::Texto.
TMiembroClave CodigoPerfil() {
  // The reader comes first and the writer second. The writer turns the stored value into text with
  // ComoTexto before assigning it, and the assignment lasts only if Datos() gives access to the
  // record itself and not to a copy.
  return TMiembroClave{
      [](const TConfigFile& c) -> TValorClave { return c.PerfilTerminal.Datos().Perfil; },
      [](TConfigFile& c, const TValorClave& v) { c.PerfilTerminal.Datos().Perfil = clave_detail::ComoTexto(v); }};
}

// Style bits beyond strike-out mean nothing to a font.
void LimpiarEstilos(TConfigFile& c) {
  // The mask keeps the four lowest bits, values 1, 2, 4 and 8. A stored style of 19 (0x13) becomes
  // 3, and 16 becomes 0, a font with no style.
  c.FuenteTPV.Style &= 0x0F;
  // Both Style rows run this hook, and each run cleans both fonts. The first run comes before the
  // TPVFont rows, so FuenteTPV needs the second one to clean the value those rows load. Repeating
  // the mask changes nothing.
  c.FuenteLocalizadores.Style &= 0x0F;
}

}  // namespace

// Returns the workstation's table. Its rows load in a single phase, Ini, but are saved at
// different moments: server, identity and profile with G::Siempre, most of the others with
// G::Sistema, and RecordarUltimoSalon with G::Empresa. The destination is D::Comun except for
// ConexionDefecto and the two Manten switches, which go to D::Usuario.
const TTablaClaves& ClavesTerminal() {
  // Some rows take their default from a field loaded above them, so they cannot be reordered
  // freely. The identifier comes first, then its correction, then the profile. UltimaCaja likewise
  // follows Codigo: with Caja\Codigo stored as 3 and no UltimaCaja key, the last cash desk is 3;
  // with neither stored, both are 1. When the computer's name is unknown, value_or supplies an
  // empty text instead of failing, and a blank identifier then becomes "X".
  static const TTablaClaves tabla = TTablaClaves()
      .Fase(TFaseCarga::Ini)
      // [Sistema]
      .Texto(&TConfigFile::IPServidor).Lee(Ini(1, "Sistema\\IPServidor")).Defecto("127.0.0.1")
          .Guarda(D::Comun, G::Siempre)
      .Entero(&TConfigFile::PortServidor).Lee(Ini(1, "Sistema\\PortServidor")).Defecto(3050)
          .Guarda(D::Comun, G::Siempre)
      .Texto(&TConfigFile::RutaBD).Lee(Ini(1, "Sistema\\RutaBD")).Guarda(D::Comun, G::Siempre)
      .Entero(&TConfigFile::ConexionDefecto).Lee(Ini(2, "Sistema\\ConexionDefecto")).Defecto(0)
          .Guarda(D::Usuario, G::Siempre)
      // [General]: identity first, the profile defaults to it.
      .Texto(&TConfigFile::IdTerminal).Lee(Ini(3, "General\\IDTerminal"))
          .DefectoCalculado([](const TConfigFile& c) { return TValorClave(c.NombreEquipo().value_or("")); })
          .Si([](const TConfigFile& c) { return c.NombreEquipo().has_value(); })
          .Guarda(D::Comun, G::Siempre)
      .Paso(NormalizarIdTerminal)
      .Fila(TTipoClave::Texto, CodigoPerfil()).Lee(Ini(3, "General\\IDPerfilTerminal"))
          .DefectoCalculado([](const TConfigFile& c) { return TValorClave(c.IdTerminal); })
          .Guarda(D::Comun, G::Siempre)
      .Booleano(&TConfigFile::ImpresorasImportadas).Lee(Ini(1, "General\\ImpresorasImportadas"))
          .Lee(Ini(3, "General\\ImpresorasImportadas")).Guarda(D::Comun, G::Siempre)
      .Booleano(&TConfigFile::MantenSearchFirstPage).Lee(Ini(2, "General\\MantenSearchFirstPage"))
          .Guarda(D::Usuario, G::Siempre)
      .Booleano(&TConfigFile::MantenFirstRegBlank).Lee(Ini(2, "General\\MantenFirstRegBlank"))
          .Guarda(D::Usuario, G::Siempre)
      .Texto(&TConfigFile::ReportsPath).Lee(Ini(3, "General\\ReportsPath"))
          .DefectoCalculado([](const TConfigFile& c) { return TValorClave(c.CarpetaAplicacion() + "/Informes"); })
          .Guarda(D::Comun, G::Sistema)
      .Texto(&TConfigFile::CustomReportsPath).Lee(Ini(3, "General\\CustomReportsPath"))
          .DefectoCalculado([](const TConfigFile& c) {
            // Starts from the application folder and not from ReportsPath. With the application in
            // /srv/erp the default is /srv/erp/Informes/Personalizados, even when ReportsPath has
            // been set to another folder.
            return TValorClave(c.CarpetaAplicacion() + "/Informes/Personalizados");
          })
          .Guarda(D::Comun, G::Sistema)
      .Booleano(&TConfigFile::ActivarTodosDesglosesTPV).Lee(Ini(2, "General\\ActivarTodosDesglosesTPV"))
          .Lee(Ini(4, "General\\ActivarTodosDesglosesTPV")).Guarda(D::Comun, G::Sistema)
      .Texto(&TConfigFile::FechaInfoAdicional).Lee(Ini(3, "General\\FechaInfoAdicional"))
          .Guarda(D::Comun, G::Sistema)
      // [Caja]
      .Entero(&TConfigFile::Codigo).Lee(Ini(2, "Caja\\Codigo")).Lee(Ini(4, "Caja\\Codigo")).Defecto(1)
          .Guarda(D::Comun, G::Sistema)
      .Booleano(&TConfigFile::CajaPrincipal).Lee(Ini(2, "Caja\\CajaPrincipal")).Lee(Ini(4, "Caja\\CajaPrincipal"))
          .Guarda(D::Comun, G::Sistema)
      .Entero(&TConfigFile::ClienteContado).Lee(Ini(2, "Caja\\ClienteContado"))
          .Lee(Ini(4, "Caja\\ClienteContado")).Defecto(1).Guarda(D::Comun, G::Sistema)
      .Entero(&TConfigFile::ClienteFacturacion).Lee(Ini(2, "Caja\\ClienteFacturacion"))
          .Lee(Ini(4, "Caja\\ClienteFacturacion")).Defecto(1).Guarda(D::Comun, G::Sistema)
      // [Varios]
      .Booleano(&TConfigFile::FacturaDefecto).Lee(Ini(2, "Varios\\FacturaDefecto"))
          .Lee(Ini(4, "Varios\\FacturaDefecto")).Guarda(D::Comun, G::Sistema).Forma(TFormaGuardado::Entero01)
      .Texto([](auto& c) -> auto& { return c.FuenteLocalizadores.Name; })
          .Lee(Ini(1, "Varios\\LocalizadoresFont_Name")).Lee(Ini(3, "Varios\\LocalizadoresFont_Name"))
          .Defecto("FrnkGothITC HvIt BT").Guarda(D::Comun, G::Sistema)
      .Entero([](auto& c) -> auto& { return c.FuenteLocalizadores.Color; })
          .Lee(Ini(1, "Varios\\LocalizadoresFont_Color")).Lee(Ini(3, "Varios\\LocalizadoresFont_Color"))
          .Defecto(0).Guarda(D::Comun, G::Sistema)
      .Entero([](auto& c) -> auto& { return c.FuenteLocalizadores.Size; })
          .Lee(Ini(1, "Varios\\LocalizadoresFont_Size")).Lee(Ini(3, "Varios\\LocalizadoresFont_Size"))
          .Defecto(8).Guarda(D::Comun, G::Sistema)
      .Entero([](auto& c) -> auto& { return c.FuenteLocalizadores.Style; })
          .Lee(Ini(1, "Varios\\LocalizadoresFont_Style")).Lee(Ini(3, "Varios\\LocalizadoresFont_Style"))
          .Defecto(TFuente::fsBold).Despues(LimpiarEstilos).Guarda(D::Comun, G::Sistema)
      .Booleano(&TConfigFile::OcultarGruposVacios).Lee(Ini(1, "Varios\\OcultarGruposVacios"))
          .Lee(Ini(3, "Varios\\OcultarGruposVacios")).Guarda(D::Comun, G::Sistema)
      // [TPVFont]
      .Texto([](auto& c) -> auto& { return c.FuenteTPV.Name; })
          .Lee(Ini(2, "TPVFont\\Name")).Lee(Ini(4, "TPVFont\\Name")).Defecto("MS Sans Serif")
          .Guarda(D::Comun, G::Sistema)
      .Entero([](auto& c) -> auto& { return c.FuenteTPV.Color; })
          .Lee(Ini(2, "TPVFont\\Color")).Lee(Ini(4, "TPVFont\\Color")).Defecto(clWindowText)
          .Guarda(D::Comun, G::Sistema)
      .Entero([](auto& c) -> auto& { return c.FuenteTPV.Size; })
          .Lee(Ini(2, "TPVFont\\Size")).Lee(Ini(4, "TPVFont\\Size")).Defecto(8).Guarda(D::Comun, G::Sistema)
      .Entero([](auto& c) -> auto& { return c.FuenteTPV.Style; })
          .Lee(Ini(2, "TPVFont\\Style")).Lee(Ini(4, "TPVFont\\Style")).Defecto(0).Despues(LimpiarEstilos)
          .Guarda(D::Comun, G::Sistema)
      // [Localizadores] (LocalizadorPorDefecto is read in the company phase, beside
      // its company twin)
      .Entero(&TConfigFile::Salon).Lee(Ini(1, "Localizadores\\Salon")).Lee(Ini(3, "Localizadores\\Salon"))
          .Defecto(1).Guarda(D::Comun, G::Sistema)
      .Booleano(&TConfigFile::RecordarUltimoSalon).Lee(Ini(1, "Localizadores\\RecordarUltimoSalon"))
          .Lee(Ini(3, "Localizadores\\RecordarUltimoSalon")).Guarda(D::Comun, G::Empresa)
      // [Comanda]
      .Booleano(&TConfigFile::ImprimirCambioLocalizador).Lee(Ini(3, "Comanda\\ImprimirCambioLocalizador"))
          .Defecto(true).Guarda(D::Comun, G::Sistema)
      // [Operativa]
      .Texto(&TConfigFile::UltimoUsuario).Lee(Ini(2, "Operativa\\UltimoUsuario"))
          .Lee(Ini(4, "Operativa\\UltimoUsuario")).Guarda(D::Comun, G::Sistema)
      .Fecha(&TConfigFile::UltimaFecha).Lee(Ini(2, "Operativa\\UltimaFecha")).Lee(Ini(4, "Operativa\\UltimaFecha"))
          .DefectoCalculado([](const TConfigFile&) { return TValorClave(DateOf(RelojActual().Now())); })
          .Guarda(D::Comun, G::Sistema)
      .Entero(&TConfigFile::UltimoTurno).Lee(Ini(2, "Operativa\\UltimoTurno")).Lee(Ini(4, "Operativa\\UltimoTurno"))
          .Defecto(1).Guarda(D::Comun, G::Sistema)
      .Entero(&TConfigFile::UltimaCaja).Lee(Ini(2, "Operativa\\UltimaCaja")).Lee(Ini(4, "Operativa\\UltimaCaja"))
          .DefectoCalculado([](const TConfigFile& c) { return TValorClave(std::int64_t{c.Codigo}); })
          .Guarda(D::Comun, G::Sistema)
      .Entero(&TConfigFile::ModoLVSelecTicketAparcado).Lee(Ini(4, "Operativa\\ModoLVSelecTicketAparcado"))
          .Guarda(D::Comun, G::Sistema);
  // The default of UltimaFecha is a lambda so that the clock is read when the default is needed.
  // Passed to Defecto, the date would be fixed on the day the table was built, and a program left
  // running past midnight would keep using it. DateOf drops the time of day.
  return tabla;
}
