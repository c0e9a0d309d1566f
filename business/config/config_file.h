// TConfigFile: the terminal and company configuration of one workstation, loaded
// from the company's ini files and the CONFIG tables of the company and system
// databases, with one member per key (the key tables in config_clave.h).
//
// Stores: four ini slots, all on the company's common ini file at construction;
// SetIniUsuario moves slot 2 to the per-user file. The storages are NOT owned and
// may be null; they must outlive the object.
//
// Load (constructor and Load): the ini phase always; the company phase with a
// company storage; the system phase with a system storage; then the adjustments.
// The load may write: it registers the terminal profile in PERFIL_TERM (company
// transaction) and migrates the scale's magnitudes (system transaction), each
// starting its storage's transaction only when none is active and committing it.
// The caller holds BloqueoBDSistema across construction and Load. Store errors
// raise; the members read before keep their new values and the object stays
// usable.
//
// Save is explicit (never from a destructor): it writes only the keys whose values
// changed since the last load, each in its home storage and form (see Save).
//
// Not synchronised: an instance belongs to one thread.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "business/config/com_settings.h"
#include "business/config/config_clave.h"
#include "business/users/perfil_terminal.h"
#include "business/config/config_storage.h"
#include "business/parties/cliente_gasto_ravelmo.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/font.h"

class TAppIniStorage;

// The computer name, nullopt when the system cannot give it.
using TNombreEquipo = std::function<std::optional<std::string>()>;
// gethostname().
std::optional<std::string> NombreEquipoSistema();

// What the configuration takes from its surroundings.
struct TEntornoConfigFile {
  // The default terminal identifier; empty: NombreEquipoSistema.
  TNombreEquipo nombreEquipo;
  // The common application-data folder with the application's sub-folder, under
  // which the default report and TicketBAI folders lie; empty: the one of the
  // process's special folders for "Holvane ERP".
  std::string carpetaAplicacion;
};

class TConfigFile {
 public:
  // Opens the four ini slots on `iniComun` (an empty name or a missing file reads
  // as empty), stores the storages and loads.
  explicit TConfigFile(std::string iniComun = {}, TAppDBStorage* storageSistema = nullptr,
                       TAppDBStorage* storageEmpresa = nullptr, TEntornoConfigFile entorno = {});
  ~TConfigFile();
  TConfigFile(const TConfigFile&) = delete;
  TConfigFile& operator=(const TConfigFile&) = delete;

  // Stores the per-user ini file name; a non-empty one reopens slot 2 on it.
  void SetIniUsuario(std::string ruta);
  const std::string& GetIniUsuario() const { return IniUsuario; }
  void SetStorageEmpresa(TAppDBStorage* storage) { StorageEmpresa = storage; }
  TAppDBStorage* GetStorageEmpresa() const { return StorageEmpresa; }
  TAppDBStorage* GetStorageSistema() const { return StorageSistema; }
  void SetStorageSistema(TAppDBStorage* storage) { StorageSistema = storage; }
  // The lock the writes of the system storage hold (the service's BloqueoBDSistema):
  // the system CONFIG is shared by every call.
  void SetBloqueoSistema(std::recursive_mutex* bloqueo) { FBloqueoSistema = bloqueo; }

  // The computer name (nullopt when unknown) and the application-data folder of
  // the defaults that depend on them.
  std::optional<std::string> NombreEquipo() const;
  const std::string& CarpetaAplicacion() const { return entorno_.carpetaAplicacion; }

  // Runs LoadSettings.
  void Load() { LoadSettings(); }
  // Reads every key into the members (see the header comment), then takes the
  // baseline that Save compares with.
  void LoadSettings();

  // Writes every key whose member differs from the last load's value, in its home
  // (common file, per-user file, company or system CONFIG) and form; the hotel
  // charges are rewritten when they changed. Phases: files of the first phase;
  // with a company storage its keys, then commit of its transaction; with a system
  // storage its keys and the file keys of that phase, then commit. While the system
  // storage is written `bloqueoSistema` (BloqueoBDSistema), when given, is held.
  // A failed write raises and leaves that phase's transaction uncommitted. A
  // successful save becomes the new baseline.
  void Save(std::recursive_mutex* bloqueoSistema = nullptr);

  // Section and key joined as the system storage joins them; empty text without a
  // system storage.
  std::string RutaSistema(std::string_view seccion, std::string_view clave) const;
  // The path with the terminal profile's code after its first "\" (the code alone
  // for a path without "\") when ConfVisualTerminal is true; else unchanged.
  std::string RutaPerfilTerminal(std::string_view ruta) const;
  // Appends the "OPTIONNAME=OPTIONVALUE" lines of one section of the system storage.
  void LeerSeccionSistema(std::string_view seccion, std::vector<std::string>& lista) const;
  // Refills ClientesGasto from the company storage's section "Ravelmo_CliGasto"
  // (nothing without a company storage). A name that is not an integer raises
  // EConvertError; the entries before it stay.
  void LeerClientesGasto();
  // Empties ClientesGasto; returns the entries removed.
  int LimpiarClientesGasto();

  // ---- stores ----
  std::unique_ptr<TAppIniStorage> IniFile1, IniFile2, IniFile3, IniFile4;
  TAppDBStorage* StorageSistema = nullptr;
  TAppDBStorage* StorageEmpresa = nullptr;
  std::recursive_mutex* FBloqueoSistema = nullptr;
  std::string IniComun;
  std::string IniUsuario;

  // ---- owned objects ----
  TPerfilTerminal PerfilTerminal;  // PERFIL_ holds [General] IDPerfilTerminal
  TComSettings ComBalanza;
  TComSettings ComOrderCard;
  TFuente FuenteTPV;
  TFuente FuenteLocalizadores;
  std::vector<std::string> Magnitudes;
  std::vector<std::string> ImpresorasTickets;
  std::vector<std::string> PrefijosBalanza;
  std::vector<std::string> ParametrosTransaccion;
  std::vector<std::string> ParametrosTransaccionTPV;
  std::vector<std::string> ColumnasLVTicket;
  std::vector<std::string> LogOper;
  std::vector<std::string> LogObj;
  std::vector<TClienteGastoRavelmo> ClientesGasto;

  // ---- terminal, cash desk and operator ----
  std::string IPServidor;
  std::int32_t PortServidor = 0;
  std::string RutaBD;
  std::int32_t ConexionDefecto = 0;
  std::string IdTerminal;
  bool ImpresorasImportadas = false;
  bool MantenSearchFirstPage = false;
  bool MantenFirstRegBlank = false;
  std::string ReportsPath;
  std::string CustomReportsPath;
  bool ActivarTodosDesglosesTPV = false;
  std::string FechaInfoAdicional;
  std::int32_t Codigo = 0;
  bool CajaPrincipal = false;
  std::int32_t ClienteContado = 0;
  std::int32_t ClienteFacturacion = 0;
  bool FacturaDefecto = false;
  bool OcultarGruposVacios = false;
  std::int32_t Salon = 0;
  bool RecordarUltimoSalon = false;
  std::string LocalizadorPorDefecto;
  bool ImprimirCambioLocalizador = false;
  std::string UltimoUsuario;
  TDateTime UltimaFecha = 0;
  std::int32_t UltimoTurno = 0;
  std::int32_t UltimaCaja = 0;
  std::int32_t ModoLVSelecTicketAparcado = 0;

  // ---- point-of-sale screen and sale flow ----
  bool UsarIdPIN = false;
  bool ConfVisualTerminal = false;
  bool AmpliarPanelTicketClick = false;
  bool ImpTicketCobroExpressEfectivo = false;
  bool ImpTicketCobroExpressTarjeta = false;
  bool AbrirCajonSoloContado = false;
  std::int32_t MaxMinTicketAparcado = 0;
  bool MostrarSelecLocalizadorDefecto = false;
  bool EliminarComandaCerrarVenta = false;
  bool AparcarAlComandar = false;
  bool AparcarAlImprimirCuenta = false;
  bool AparcarAlCambiarLocalizador = false;
  bool ComandarAlCambiarLocalizador = false;
  bool ComandarAlCobrar = false;
  bool ConsolidarTicketAlImprimirCuenta = false;
  bool ImprimirBonosCierreTicket = false;
  bool PedirReferenciaNuevaComanda = false;
  bool NuevaComandaArtAutoPedirCom = false;
  bool PedirPosComensalAuto = false;
  bool UpdateTarifaCambioLoc = false;
  std::int32_t LVTicketFontSize = 0;
  bool VentanaVentasAlt = false;
  bool CerrarMenuAlCompletar = false;
  bool ForzarOrden = false;
  std::int32_t MaximoOrden = 0;
  bool PedirPasswordEmpleado = false;
  bool PermitirCobroSoloMismoEmpleado = false;
  bool MostrarEtiquetas = false;
  bool TodosTicketsAparcados = false;
  std::int32_t NumColBotonesArticulo = 0;
  std::int32_t NumRowBotonesArticulo = 0;
  std::int32_t NumColBotonesGrupo = 0;
  std::int32_t NumRowBotonesGrupo = 0;
  std::int32_t ButtonCtrlTicketWidth = 0;
  std::int32_t ButtonCtrlTicketHeight = 0;
  std::int32_t ButtonCtrlTicketFontSize = 0;
  std::int32_t ButtonCtrlSideWidth = 0;
  std::int32_t ButtonCtrlSideHeight = 0;
  std::int32_t ButtonCtrlSideFontSize = 0;
  bool PedirComensalesSiCero = false;
  bool MostrarTiempoTicketAparcado = false;
  bool GenerarNumComanda = false;
  bool ReiniciarApTurno = false;
  std::int32_t ButtonArtFontSize = 0;
  std::int32_t NumArtGAMV = 0;
  bool PunteroRaton = false;
  bool CamareroPorDefecto = false;
  bool PedirCamareroCierreTicket = false;
  bool MostrarUltimaVenta = false;
  bool AvisarCambioLocalizador = false;
  bool ModoCombinadoRapido = false;
  bool AcumulaCantidadesLineaTicket = false;

  // Read by TConfigAlmacen and by the load's adjustments; their rows are in the
  // prices table.
  bool IvaIncPrecios = true;   // General\IvaIncPrecios: sale prices include VAT
  bool RecIncPrecios = false;  // General\RecIncPrecios: ... the equivalence surcharge
  bool ActivarOfertas = false;  // Varios\ActivarOfertas

  // --- prices, printers, payment and online keys ---
  // Members named after their keys; keys of one device or service are grouped by
  // their section (CashKeeper.IP is [CashKeeper] IP). Defaults come from the key
  // tables (claves_precios.cpp, claves_perifericos.cpp, claves_pago.cpp,
  // claves_servicios.cpp).

  // General, Ventas, Compras, A3, Fidelizacion, Varios, Stock
  bool IvaIncPreciosCompras = false;
  bool RecIncPreciosCompras = false;
  std::int32_t NDecimales = 0;
  std::string IPServidorBD;   // General\IPServidorBD
  std::string RutaBDGeneral;  // General\RutaBD ([Sistema] RutaBD is RutaBD)
  std::string AlmacenArtDef;
  std::int32_t IVAAltaArticuloVentas = 0;   // Ventas\IVAAltaArticulo
  std::int32_t IVAAltaArticuloCompras = 0;  // Compras\IVAAltaArticulo
  std::int32_t LongCtaCon = 0;
  std::string CtaVentasArt;
  std::string CtaComprasArt;
  std::string CtaRedondeoVentas;
  std::string CtaRedondeoCompras;
  bool ConsolidarSaldoFideCentral = false;
  bool PedirFidelizacionCierreTicket = false;
  TDateTime HoraInicialTS = 0;  // time of day
  TDateTime HoraFinalTS = 0;
  std::int32_t FormaPagoDefecto = 0;
  bool TarifaCliente = false;
  float MaxCantidad = 0;  // 0: no limit
  std::int32_t ModoBusquedaArt = 0;
  bool PedirTarifaLibre = false;
  bool AvisoStockMin = false;
  std::int32_t DiasVales = 0;
  bool TarifasEspeciales = false;
  std::string SubFamiliaServicios;
  std::int32_t StockPropDinTPV = 0;

  struct TPelvadur {
    std::int32_t Delegacion = 0, Serie = 0, SerieAlm = 0, TotalDelegaciones = 0;
    std::string SeriesDelegaciones, SeriesDelegacionesAlm;
    std::int32_t NClienteInicial = 0, NClienteFinal = 0;
  } Pelvadur;
  struct TDateTimeServer {
    std::string ServerName;  // NTP host
    std::int32_t ServerPort = 0;
    bool CheckOnTurno = false;
  } DateTime;
  struct TLog {
    bool Enabled = false;
  } Log;

  // [Impresoras] as printer set 1 reads it, with the printers of labels and
  // reports. Its keys that set 2 reads too are saved from set 2.
  struct TImpresoras {
    std::string AperturaCajon, PuertoCajon;
    bool AbrirCajonCierreTicket = false;
    std::string CodigoImpTickets, FormatoTicket, FormatoTicketBorrador, FormatoTicketRegalo,
        FormatoResumenTicket, FormatoResumenCierre, FormatoResumenCierreTurno, FormatoVale,
        FormatoMvtoCaja, FormatoResumenIVA, CodigoImpFacturas, FormatoFactura, FormatoCecabank,
        FormatoCita, FormatoComanda, FormatoComandaEnvioOrden, FormatoComandaCambioLoc;
    std::int32_t CopiasTicket = 0;
    std::string SecuenciaCortePapel;  // decimal byte codes, comma-separated
    bool CortarPapelFinTicket = false;
    bool PreserveCRRptSettings = false;
    std::string ParaEtiqClientes, Informes;
  } Impresoras;
  // [Impresoras] as printer set 2 reads it (common file, ini 3 then ini 4).
  struct TImpresoras2 {
    std::string FormatoTicket, FormatoTicketBorrador, FormatoTicketRegalo, FormatoResumenTicket,
        FormatoResumenCierreCaja, FormatoResumenCierreTurno, FormatoVale, FormatoMvtoCaja,
        FormatoResumenIVA, FormatoFactura;
    std::int32_t CopiasTicket = 0;
    std::string AperturaCajon;
    bool AbrirCajonCierreTicket = false;
    std::string PuertoCajon, SecuenciaCortePapel;
    bool CortarPapelFinTicket = false;
    std::string ParaTickets, ParaFacturas;
  } Impresoras2;
  struct TSecureMode {
    bool Active = false;
    std::int32_t IntervalLock = 0, Trigger = 0, TagIDLength = 0;
    std::string TagIDPrefix;
    std::int32_t ReaderSpeed = 0;
  } SecureMode;
  struct TOrderCard {
    bool Enabled = false;
    std::string ReadTagPrefix;
    std::int32_t TagPosStart = 0, TagPosEnd = 0;
    bool TagHex = false;
  } OrderCard;
  struct TOcultarUltimaVenta {
    bool Enabled = false;
    std::int32_t Segundos = 0;
  } OcultarUltimaVenta;
  struct TAvisoCodigoNoExiste {
    std::string FileName;
    bool Enabled = false;
  } AvisoCodigoNoExiste;
  // The customer display: [Visor] of the ini file and the storages' line templates.
  struct TVisor {
    bool UsarVisor = false;
    std::int32_t VisorColCount = 0, VisorRowCount = 0;
    std::string VisorPuerto;
    std::string VisorLinea1Bienvenida, VisorLinea2Bienvenida, VisorLinea1Venta, VisorLinea2Venta,
        VisorLinea1Total, VisorLinea2Total, VisorLinea1Devolucion, VisorLinea2Devolucion;
  } Visor;
  // The scale: [Balanza] Activada and the barcode layout (Prefijos and Magnitudes
  // are the lists PrefijosBalanza and Magnitudes).
  struct TBalanza {
    bool Activada = false;
    std::int32_t PosIniArtEANBal = 0, PosFinArtEANBal = 0, PosIniImporteEANBal = 0,
                 PosFinImporteEANBal = 0;
    bool RecalcularCantidadEANBal = false;
  } Balanza;

  // Coin drawers and cash machines.
  struct TCajonesPortamonedas {
    std::int32_t ConceptoEntrada = 0, ConceptoSalida = 0, CajonWarningTime = 0;
  } CajonesPortamonedas;
  struct TCashKeeper {
    bool Activado = false;
    std::string IP;
    std::int32_t HostPort = 0, BackOfficePort = 0;
    std::string Semilla;
  } CashKeeper;
  struct TCashKeeper1000 {
    bool Activado = false;
  } CashKeeper1000;
  struct TCashDro {
    bool Activado = false;
    std::string PathRequest, PathResponse;
    bool CambioAuto = false;
  } CashDro;
  struct TSmartTill {
    bool Activado = false;
    std::string Path;
    bool Debug = false, SegundoPlano = false;
  } SmartTill;
  struct TCashDroWS {
    bool Activado = false;
    std::string IP, User, Password, Terminal;
  } CashDroWS;
  struct TCashlogy {
    bool Activado = false;
    std::string Path;
    std::int32_t Port = 0;
  } Cashlogy;
  struct TCashGuard {
    bool Activado = false;
    std::string Port;
    std::int32_t Terminal = 0;
  } CashGuard;
  struct TATCashOne {
    bool Activado = false;
    std::string IP, User, Password;
    std::string Port;  // read as an integer, held as its decimal text
  } ATCashOne;
  struct TCashInfinity {
    bool Activado = false;
    std::string IP, Port, EndPoint;
    bool Log = false;
    std::string IPEventos, PortEventos;
    std::string Fianza;  // 15 comma-separated counts, one per denomination
  } CashInfinity;
  // Card-payment terminals; time-outs and ports are texts, as stored.
  struct TCecaBank {
    bool Activado = false, ImprimirVenta = false;
    std::string NumComercio, NumTerminal, Puerto, IdAutVenta, TimeoutConex, TimeoutUser;
    std::string IPTransFinanPal, PortTransFinanPal, NRITransFinanPal;
    std::string IPTransFinanAlt, PortTransFinanAlt, NRITransFinanAlt;
    std::string IPGesPinOnlinePal, PortGesPinOnlinePal, NRIGesPinOnlinePal;
    std::string IPGesPinOnlineAlt, PortGesPinOnlineAlt, NRIGesPinOnlineAlt;
    std::string IPGesParamPal, PortGesParamPal, IPGesParamAlt, PortGesParamAlt;
    std::string IPGesSoftPal, PortGesSoftPal, IPGesSoftAlt, PortGesSoftAlt;
  } CecaBank;
  struct TTPVPCRedsys {
    bool Activado = false, ImprimirCopiaVenta = false;
    std::string Comercio, Terminal, ClaveFirma, Puerto, Version;
  } TPVPCRedsys;

  // Mail, TicketBAI, bookings, hotel link and online services. Passwords, keys and
  // tokens are held as the ERP reads them and are never logged.
  struct TMailing {
    bool EnvioAutFelicitaciones = false, EnvioAutRecCitas = false;
    std::int32_t AntelacionEnvioRecCitas = 0;
    bool EnvioSms = false;
    std::string ApiKeySms, NombreSms;
    std::int32_t MaxLenSms = 0;
  } Mailing;
  struct TSinqro {
    bool Activado = false;
    std::string Authorization, Authentication, SellingPointId, ChannelToken, VendedorDefecto,
        ArticuloDefecto, ArticuloEnvio;
    bool CrearClienteAuto = false;
    std::int32_t CantidadActualizar = 0;
    std::string TarifaDefecto;
    bool ActualizarArticulosCarta = false, UsarExtras = false, ActualizarExtras = false;
  } Sinqro;
  struct TIVAFree {
    bool Enabled = false;
    std::int32_t Serie = 0;
    std::string GUIDDelegacion, Usuario, Password;
  } IVAFree;
  // EMAIL; SMTPContentType is read from CERM\SMTPContentType and saved under EMAIL.
  struct TEMAIL {
    std::string SMTPRemitente, SMTPDireccion, SMTPUsuario, SMTPHost;
    std::int32_t SMTPPort = 0;
    std::string SMTPPassword;  // decoded; stored UUE-encoded
    bool SMTPAuth = false, SMTPTLS = false;
    std::int32_t SMTPVERSIONSSL = 0;
    std::string EmailNotificaciones;
    bool EnviarCierreTurno = false, EnviarCierreCaja = false, ImprimirCierreTurno = false,
         ImprimirCierreCaja = false;
    std::string FormatoTicket, FormatoFactura;
    std::string SMTPContentType;
  } EMAIL;
  struct TTicketBai {
    bool Activado = false;
    std::string TipoCertificado, CertFile, KeyFile;
    std::string CertPass;  // decoded; stored UUE-encoded
    std::string AlmacenXML, Provincia, Epigrafe;
    bool EnvioAuto = false, Test = false;
    std::string RegimenIva;
  } TicketBai;
  struct TReservasOnline {
    bool Activado = false;
    std::string ApiKey, UserId, CalendarId;
    TDateTime HoraInicio = 0, HoraFinal = 0;  // times of day
    std::string Rango;                          // ISO 8601 duration
    std::string PreguntaNombre, PreguntaTlf;
    std::string Duracion;  // ISO 8601 duration
    std::int32_t MaxReservasIntervalo = 0, PaxIntervalo = 0, MaxPax = 0;
    std::string VendedorDefecto, EstadoCitaCancelada, EstadoCitaConfirmada, EstadoCitaFinalizada,
        EstadoCitaNoShow, EstadoCitaPendiente, EstadoCitaListaEspera, GrupoServicios;
  } ReservasOnline;
  // The hotel link; the charged customers are ClientesGasto.
  struct TRavelmo {
    std::string IPServidorBD;
    std::int32_t PortServidorBD = 0;
    std::string RutaBD;         // blanks trimmed
    std::string Mascara_Cargo;  // placeholders <CAJA> and <TICKET>
    bool CargosHotel_Activos = false, CargosHotel_V5 = false, CargosHotel_Desglosado = false;
  } Ravelmo;
  // The agenda: [Agenda] ModoAgenda of the ini file and the system storage's keys.
  struct TAgenda {
    std::int32_t ModoAgenda = 0;
    TDateTime HoraInicioAgenda = 0, HoraFinAgenda = 0;  // times of day
    std::int32_t RangoAgendaMM = 0, AntelacionCumple = 0;
    bool AvisoCumple = false;
    std::int32_t CitasAgendaFontSize = 0;
    bool SolaparCitas = false, GoogleCalendarEnabled = false;
    std::string GoogleAuthCode, GoogleTokenRefresh;
  } Agenda;
  // --- end of prices, printers, payment and online keys ---

 private:
  void AplicarDefectos();
  void LeerFase(TFaseCarga fase);
  void LeerFila(const TClaveConfig& fila);
  void MigrarMagnitudes();
  void RegistrarPerfil();
  TAppStorage* Almacen(TAlmacenClave almacen) const;
  TAppStorage* Destino(TDestinoClave destino) const;
  void TomarReferencia();
  // Writes the changed rows of one save phase; true when something was written.
  bool GuardarFase(TFaseGuardado fase);
  void GuardarFila(const TClaveConfig& fila, const TDestinoGuardado& destino);
  void GuardarClientesGasto();

  TEntornoConfigFile entorno_;
  // The last load's (or save's) value of every row, by row address.
  std::map<const TClaveConfig*, TValorClave> referencia_;
  std::vector<TClienteGastoRavelmo> referenciaClientesGasto_;
};
