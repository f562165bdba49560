@echo off
cls
MENU tamrok
rem A menu ended by an error or Ctrl-Break leaves an older launch script: run none.
if errorlevel 1 goto end
call zvfile05.bat %1 %2 %3
:end
