// The side-by-side store's assembly cache as sxs.dll serves it. The toolchain's headers carry the install
// reference but not the cache interface, so it is declared here from its documented layout.
#pragma once

#include <windows.h>
#include <objbase.h>
#include <winsxs.h>

typedef const FUSION_INSTALL_REFERENCE* LPCFUSION_INSTALL_REFERENCE;

// The method order is the interface's binary layout: it must not change.
struct IAssemblyCache : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE UninstallAssembly(DWORD flags, LPCWSTR assemblyName,
                                                        LPCFUSION_INSTALL_REFERENCE reference,
                                                        ULONG* disposition) = 0;
    virtual HRESULT STDMETHODCALLTYPE QueryAssemblyInfo(DWORD flags, LPCWSTR assemblyName,
                                                        ASSEMBLY_INFO* info) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateAssemblyCacheItem(DWORD flags, PVOID reserved, IUnknown** item,
                                                              LPCWSTR assemblyName) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved(IUnknown** unknown) = 0;
    virtual HRESULT STDMETHODCALLTYPE InstallAssembly(DWORD flags, LPCWSTR manifestPath,
                                                      LPCFUSION_INSTALL_REFERENCE reference) = 0;
};

typedef HRESULT(WINAPI* CreateAssemblyCacheFunc)(IAssemblyCache** cache, DWORD reserved);

// The file-path install reference scheme: the assembly is held by the program named in the reference.
// {B02F9D65-FB77-4F7A-AFA5-B391309F11C9}
inline constexpr GUID kFusionRefcountFilePathGuid = {
    0xb02f9d65, 0xfb77, 0x4f7a, {0xaf, 0xa5, 0xb3, 0x91, 0x30, 0x9f, 0x11, 0xc9}};

// The cache's answer when the assembly (or the policy) is in the store already.
inline constexpr HRESULT kAssemblyAlreadyExists =
    HRESULT(0x800700B7L); // HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS)
