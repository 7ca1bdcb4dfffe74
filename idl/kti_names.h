// The joined names of the generated types (module path and name joined by underscores),
// which the system's code uses, beside the nested names that the translator writes. Only the
// LOV and Java-server modules and the driver interface itself are named here: nothing outside
// this folder uses the driver module's types.
#pragma once

#include "KTIjavaserver.hh"

// KTI::KTIovlov
using KTI_KTIovlov_SeqOctet = KTI::KTIovlov::SeqOctet;
using KTI_KTIovlov_SeqOctet_var = KTI::KTIovlov::SeqOctet_var;
using KTI_KTIovlov_SeqOctet_out = KTI::KTIovlov::SeqOctet_out;
using KTI_KTIovlov_SeqXMLGroupPaths = KTI::KTIovlov::SeqXMLGroupPaths;
using KTI_KTIovlov_SeqXMLGroupPaths_var = KTI::KTIovlov::SeqXMLGroupPaths_var;
using KTI_KTIovlov_ErrorInfo = KTI::KTIovlov::ErrorInfo;
using KTI_KTIovlov_ErrorInfo_var = KTI::KTIovlov::ErrorInfo_var;
using KTI_KTIovlov_ErrorInfo_out = KTI::KTIovlov::ErrorInfo_out;
using KTI_KTIovlov_ErrorInfo_TYPE = KTI::KTIovlov::ErrorInfo_TYPE;
using KTI_KTIovlov_ErrorInfo_TYPE_var = KTI::KTIovlov::ErrorInfo_TYPE_var;
using KTI_KTIovlov_ovlov = KTI::KTIovlov::ovlov;
using KTI_KTIovlov_ovlov_ptr = KTI::KTIovlov::ovlov_ptr;
using KTI_KTIovlov_ovlov_var = KTI::KTIovlov::ovlov_var;

// KTI::KTIdbdll
using KTI_KTIdbdll_DbDLL = KTI::KTIdbdll::DbDLL;
using KTI_KTIdbdll_DbDLL_ptr = KTI::KTIdbdll::DbDLL_ptr;
using KTI_KTIdbdll_DbDLL_var = KTI::KTIdbdll::DbDLL_var;

// KTI::KTIjavaserver
using KTI_KTIjavaserver_JavaServerError = KTI::KTIjavaserver::JavaServerError;
using KTI_KTIjavaserver_JavaServerErrorInfo = KTI::KTIjavaserver::JavaServerErrorInfo;
using KTI_KTIjavaserver_JavaServerErrorInfo_var = KTI::KTIjavaserver::JavaServerErrorInfo_var;
using KTI_KTIjavaserver_JavaServerErrorInfo_out = KTI::KTIjavaserver::JavaServerErrorInfo_out;
using KTI_KTIjavaserver_JavaServer = KTI::KTIjavaserver::JavaServer;
using KTI_KTIjavaserver_JavaServer_ptr = KTI::KTIjavaserver::JavaServer_ptr;
using KTI_KTIjavaserver_JavaServer_var = KTI::KTIjavaserver::JavaServer_var;
