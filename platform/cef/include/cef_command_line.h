// CEF's command line: a program, switches ("--name", "-name" or "/name", with "=value") and arguments.
#pragma once

#include "include/cef_base.h"
#include "include/cef_string.h"

#include <map>
#include <string>
#include <vector>

class CefCommandLine : public CefBaseRefCounted
{
public:
    typedef std::vector<CefString> ArgumentList;

    static CefRefPtr<CefCommandLine> CreateCommandLine();
    // The process's own command line (read once).
    static CefRefPtr<CefCommandLine> GetGlobalCommandLine();

    bool IsValid() const { return true; }
    bool IsReadOnly() const { return false; }
    CefRefPtr<CefCommandLine> Copy() const;
    // Parses a whole command line as Windows splits it (the first token is the program).
    void InitFromString(const CefString& commandLine);
    void Reset();
    CefString GetCommandLineString() const;
    CefString GetProgram() const { return m_program; }
    void SetProgram(const CefString& program) { m_program = program.ToWString(); }
    bool HasSwitches() const { return !m_order.empty(); }
    // Switch names are matched without regard to letter case.
    bool HasSwitch(const CefString& name) const;
    CefString GetSwitchValue(const CefString& name) const;
    void AppendSwitch(const CefString& name);
    void AppendSwitchWithValue(const CefString& name, const CefString& value);
    bool HasArguments() const { return !m_arguments.empty(); }
    void GetArguments(ArgumentList& arguments) const;
    void AppendArgument(const CefString& argument);
    // The switch names in the order they were set (a stand-in addition for the journal).
    std::vector<std::wstring> switchOrder() const { return m_order; }

    IMPLEMENT_REFCOUNTING(CefCommandLine);

private:
    CefCommandLine() = default;
    ~CefCommandLine() override = default;
    void setSwitch(const std::wstring& name, const std::wstring& value);

    std::wstring m_program;
    std::map<std::wstring, std::wstring> m_switches; // lower-case name -> value
    std::vector<std::wstring> m_order;               // names as set, first setting only
    std::vector<std::wstring> m_arguments;
};
