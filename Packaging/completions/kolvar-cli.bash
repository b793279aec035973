# bash completion for kolvar-cli
#
# Loaded on demand by the bash-completion package (which the kolvar package
# recommends); its helpers are used where they are defined, and plain
# compgen stands in for them where they are not.

_kolvar_cli_pairs()
{
    kolvar-cli pairs --json 2>/dev/null | grep -o '"name":"[^"]*"' | sed 's/"name":"\(.*\)"/\1/'
}

_kolvar_cli_folders()
{
    if declare -F _filedir >/dev/null; then _filedir -d; else COMPREPLY=($(compgen -d -- "$cur")); fi
}

_kolvar_cli_files()
{
    if declare -F _filedir >/dev/null; then _filedir; else COMPREPLY=($(compgen -f -- "$cur")); fi
}

_kolvar_cli()
{
    local cur prev words cword
    if declare -F _init_completion >/dev/null; then
        _init_completion || return
    else
        words=("${COMP_WORDS[@]}")
        cword=$COMP_CWORD
        cur=${COMP_WORDS[COMP_CWORD]}
        prev=${COMP_WORDS[COMP_CWORD - 1]}
    fi
    # The command and the words after it that are not options:
    # "pairs set" gives command=pairs, sub=set; "help pairs" gives
    # command=help, sub=pairs.
    local command="" sub=""
    local i
    for ((i = 1; i < cword; i++)); do
        case "${words[i]}" in
            -*) ;;
            *) if [[ -z $command ]]; then command=${words[i]}
               elif [[ ($command == pairs || $command == help) && -z $sub ]]; then sub=${words[i]}; fi ;;
        esac
    done

    case "$prev" in
        --mode) COMPREPLY=($(compgen -W "mirror update twoWay two-way" -- "$cur")); return ;;
        --schedule) COMPREPLY=($(compgen -W "never 15min hourly daily" -- "$cur")); return ;;
        --pair)
            local IFS=$'\n'
            COMPREPLY=($(compgen -W "$(_kolvar_cli_pairs)" -- "$cur"))
            return ;;
        --baseline) _kolvar_cli_files; return ;;
        --left|--right) _kolvar_cli_folders; return ;;
        --exclude|--no-exclude|--name) return ;;
    esac

    local commands="preview sync pairs daemon help"
    local pair_commands="add set remove show"
    local folder_options="--mode --exclude --no-default-excludes --baseline --no-trash --json --mkdir --help"
    case "$command" in
        "") COMPREPLY=($(compgen -W "$commands --version --help" -- "$cur")) ;;
        preview) [[ $cur == -* ]] && COMPREPLY=($(compgen -W "$folder_options" -- "$cur")) || _kolvar_cli_folders ;;
        sync) [[ $cur == -* ]] && COMPREPLY=($(compgen -W "$folder_options --pair -n --dry-run -y --yes" -- "$cur")) || _kolvar_cli_folders ;;
        daemon) COMPREPLY=($(compgen -W "--json --help" -- "$cur")) ;;
        help)
            case "$sub" in
                "") COMPREPLY=($(compgen -W "$commands" -- "$cur")) ;;
                pairs) COMPREPLY=($(compgen -W "$pair_commands" -- "$cur")) ;;
            esac ;;
        pairs)
            case "$sub" in
                "") COMPREPLY=($(compgen -W "$pair_commands --json --help" -- "$cur")) ;;
                add) [[ $cur == -* ]] && COMPREPLY=($(compgen -W "--mode --exclude --watch --schedule --no-trash --json --help" -- "$cur")) || _kolvar_cli_folders ;;
                set)
                    if [[ $cur == -* ]]; then
                        COMPREPLY=($(compgen -W "--name --left --right --mode --exclude --no-exclude --watch --no-watch --schedule --trash --no-trash --json --help" -- "$cur"))
                    else
                        local IFS=$'\n'; COMPREPLY=($(compgen -W "$(_kolvar_cli_pairs)" -- "$cur"))
                    fi ;;
                remove) [[ $cur == -* ]] && COMPREPLY=($(compgen -W "--help" -- "$cur")) || { local IFS=$'\n'; COMPREPLY=($(compgen -W "$(_kolvar_cli_pairs)" -- "$cur")); } ;;
                show) [[ $cur == -* ]] && COMPREPLY=($(compgen -W "--json --help" -- "$cur")) || { local IFS=$'\n'; COMPREPLY=($(compgen -W "$(_kolvar_cli_pairs)" -- "$cur")); } ;;
            esac ;;
    esac
}
complete -F _kolvar_cli kolvar-cli
